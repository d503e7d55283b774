// Logins that last: a server's cookie with a lifetime comes back after the client restarts with the
// same data folder; one without a lifetime ends with the run; a new data folder has none.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/desktop/client.h"
#include "support/net/http_server.h"

namespace vexo::test {
namespace {

constexpr char kWindow[] = "principal";

class Cookies : public testing::Test {
 protected:
  void SetUp() override {
    server.route("/entrar", [](const HttpRequest&) {
      return HttpResponse{.body = "<title>Entrou</title>",
                          .headers = {{"Set-Cookie", "sessao=operador-42; Max-Age=86400; Path=/; HttpOnly"},
                                      {"Set-Cookie", "aba=1; Path=/"}}};
    });
    server.route("/tela", [](const HttpRequest&) { return HttpResponse{.body = "<title>Tela</title>"}; });
  }

  // Starts the client in a process of its own and opens the server's screen (after logging in, when
  // asked); returns the Cookie header the screen's request carried.
  std::string cookies_sent_in_a_new_run(bool log_in) {
    const std::size_t before = server.count("/tela");
    EXPECT_EQ(run_in_child([&] {
                Client client;
                if (log_in) {
                  ASSERT_TRUE(client.load(kWindow, server.base() + "/entrar"));
                }
                ASSERT_TRUE(client.load(kWindow, server.base() + "/tela"));
              }),
              0);
    EXPECT_EQ(server.count("/tela"), before + 1);
    std::string header;
    for (const HttpRequest& request : server.requests()) {
      if (request.path == "/tela") header = request.header("Cookie");
    }
    return header;
  }

  HttpServer server;
};

TEST_F(Cookies, ALoginWithALifetimeSurvivesARestartAndANewDataFolderHasNone) {
  EXPECT_EQ(cookies_sent_in_a_new_run(true), "sessao=operador-42; aba=1") << "both cookies during the run";
  EXPECT_EQ(cookies_sent_in_a_new_run(false), "sessao=operador-42") << "only the one with a lifetime lasts";
  EXPECT_TRUE(std::filesystem::exists(desktop().client_data_dir() / "cookies.sqlite"));

  std::filesystem::remove_all(desktop().client_data_dir());
  EXPECT_EQ(cookies_sent_in_a_new_run(false), "") << "deleting the data folder forgets the login";
}

}  // namespace
}  // namespace vexo::test
