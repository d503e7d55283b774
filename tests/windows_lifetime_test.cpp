// The real executable: a secondary window keeps it running after the main window closes, and the
// last window's close ends it with status 0.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/desktop/client.h"
#include "support/desktop/operator.h"
#include "support/desktop/x11_windows.h"
#include "support/net/http_server.h"
#include "windows/server_pages.h"

namespace vexo::test {
namespace {

// Waits for exactly one mapped window with that title and returns its X11 id (0 when none came).
unsigned long wait_for_window(ClientProcess& process, std::string_view title_pattern) {
  std::vector<unsigned long> ids;
  poll_until(
      [&] {
        ids = windows_titled(title_pattern);
        return !process.running() || ids.size() == 1;
      },
      30s);
  return ids.size() == 1 ? ids.front() : 0;
}

bool wait_for_no_window(std::string_view title_pattern) {
  return poll_until([&] { return windows_titled(title_pattern).empty(); }, 10s);
}

TEST(ProcessLifetime, ASecondaryWindowOutlivesTheMainOneAndTheLastCloseEndsTheClient) {
  HttpServer server;
  serve_target_pages(server);
  server.route("/api/papel", [](const HttpRequest&) {
    return HttpResponse{.content_type = "application/json", .body = R"({"papel":"ingest"})"};
  });
  // The server's first screen opens a secondary window by itself.
  server.route("/", [](const HttpRequest&) {
    return HttpResponse{.body = "<!doctype html><title>Servidor</title><script>window.open('/alvo/resta')</script>"};
  });

  // The server as the start page would have remembered it after an earlier open: the next start
  // reopens it at once.
  const nlohmann::json saved = nlohmann::json::array({{{"base", server.base()}, {"papel", "ingest"}, {"apelido", ""}}});
  ASSERT_EQ(run_in_child([&] {
              Client client;
              client.js("principal", "localStorage.setItem('vexo-servidores', " + nlohmann::json(saved.dump()).dump() +
                                         "); localStorage.setItem('vexo-ultimo', " +
                                         nlohmann::json(server.base()).dump() + ")");
            }),
            0);

  ClientProcess process;
  const unsigned long main_window = wait_for_window(process, "^Servidor$");
  const unsigned long panel = wait_for_window(process, "^Alvo resta$");
  ASSERT_NE(main_window, 0U) << process.wait(1s).standard_error;
  ASSERT_NE(panel, 0U);

  // "Fechar janela" (Ctrl+W) in the main window.
  ASSERT_TRUE(press_keys_in(main_window, "ctrl+w"));
  ASSERT_TRUE(wait_for_no_window("^Servidor$"));
  EXPECT_TRUE(process.running());
  EXPECT_EQ(windows_titled("^Alvo resta$"), std::vector<unsigned long>{panel});

  ASSERT_TRUE(press_keys_in(panel, "ctrl+w"));
  const ProcessResult result = process.wait(20s);
  EXPECT_EQ(result.exit_status, 0) << result.standard_error;
}

}  // namespace
}  // namespace vexo::test
