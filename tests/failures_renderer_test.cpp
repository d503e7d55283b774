// A window's web process killed: the page comes back by itself; killed again and again, the
// window stops and says so, and the client goes on.
#include <gtest/gtest.h>

#include "failures/failure_support.h"
#include "support/desktop/client.h"
#include "support/desktop/operator.h"

namespace vexo::test::failures {
namespace {

using nlohmann::json;

class RendererDies : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(client.load(kMainWindow, server.page()));
    ASSERT_TRUE(shows_page());
  }

  bool shows_page() {
    return client.wait_for_page(kMainWindow, server.page()) &&
           client.wait_until([&] { return client.title(kMainWindow) == "Tela do servidor"; }) &&
           client.try_js(kMainWindow, "return document.title") == json("Tela do servidor");
  }
  std::size_t loads() const { return server.count("GET", "/tela"); }

  // Kills the window's web process and waits until the page was asked for again.
  void kill_and_wait_for_reload() {
    const std::size_t before = loads();
    ASSERT_GT(kill_web_processes(client), 0);
    ASSERT_TRUE(client.wait_until([&] { return loads() > before; })) << "the page was not asked for again";
    ASSERT_TRUE(shows_page());
  }

  ComingAndGoingServer server;
  Client client;
};

TEST_F(RendererDies, ThePageComesBackWithItsStorage) {
  client.js(kMainWindow, "localStorage.setItem('guardado', 'sim')");
  kill_and_wait_for_reload();
  EXPECT_EQ(client.uri(kMainWindow), server.page());
  EXPECT_EQ(client.js(kMainWindow, "return localStorage.getItem('guardado')"), "sim");
}

TEST_F(RendererDies, ThreeDeathsWithinAMinuteStopTheWindowWithTheStoppedScreen) {
  kill_and_wait_for_reload();
  kill_and_wait_for_reload();
  const std::size_t before = loads();
  ASSERT_GT(kill_web_processes(client), 0);
  ASSERT_TRUE(screen_becomes(client, kMainWindow, [](const json& s) { return s["titulo"] == kStoppedTitle; }))
      << screen(client, kMainWindow);
  const json shown = screen(client, kMainWindow);
  EXPECT_NE(shown["texto"].get<std::string>().find("A tela parou de funcionar"), std::string::npos) << shown;
  EXPECT_NE(shown["texto"].get<std::string>().find("fechou de repente três vezes em menos de um minuto"),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown["botoes"], (json{"Tentar agora", "Escolher outro servidor"}));
  EXPECT_EQ(shown["espera"], "");
  EXPECT_EQ(client.uri(kMainWindow), server.page());
  EXPECT_TRUE(client.wait_until([&] { return client.title(kMainWindow) == kStoppedTitle; }));
  EXPECT_EQ(loads(), before);

  // The client is still there, and the operator brings the page back.
  Operator(client).click("#vexo-tentar");
  EXPECT_TRUE(client.wait_until([&] { return loads() == before + 1; }));
  EXPECT_TRUE(shows_page());
}

}  // namespace
}  // namespace vexo::test::failures
