// The main window: where it opens, its title, its size, and the page storage it keeps across runs.
#include <gtest/gtest.h>

#include "support/desktop/client.h"
#include "support/net/http_server.h"

namespace vexo::test {
namespace {

TEST(MainWindow, OpensTheStartPageAtTheFixedLocalOrigin) {
  // The client opens its own window on start, so the label list holds the main window alone and
  // nothing has to be loaded first.
  Client client;
  EXPECT_EQ(client.labels(), std::vector<std::string>{"principal"});
  // Saved servers are bound to this exact address: it must never change.
  EXPECT_EQ(client.uri("principal"), "vexo://localhost/index.html");
  EXPECT_EQ(client.js("principal", "return location.origin"), "vexo://localhost");
}

TEST(MainWindow, OffersTheRequestedWebViewAreaAndKeepsItsMinimum) {
  Client client;
  // The page's area is asked for again until it matches, as a window gets its final size some time
  // after it is created. The two numbers compare as a JSON array.
  EXPECT_TRUE(client.wait_until([&] {
    const auto size = client.js("principal", "return [innerWidth, innerHeight]");
    return size == nlohmann::json({1600, 950});
  })) << client.js("principal", "return [innerWidth, innerHeight]");
  // 400x300 is smaller than the minimum on purpose: the size request belongs to the view and must
  // still read 1100x700.
  gtk_window_set_default_size(client.window("principal"), 400, 300);
  GtkWidget* view = GTK_WIDGET(client.view("principal"));
  int width = 0, height = 0;
  gtk_widget_get_size_request(view, &width, &height);
  EXPECT_EQ(width, 1100);
  EXPECT_EQ(height, 700);
}

TEST(MainWindow, TitleFollowsTheDocumentTitle) {
  HttpServer server;
  server.route("/titulos", [](const HttpRequest&) {
    // The title changes 50 ms after the script runs, so a window that read it only once would stay
    // at "Primeiro".
    return HttpResponse{.body = "<title>Primeiro</title><script>setTimeout(() => document.title = 'Segundo', 50)"
                                "</script>"};
  });
  Client client;
  webkit_web_view_load_uri(client.view("principal"), (server.base() + "/titulos").c_str());
  EXPECT_TRUE(client.wait_until([&] { return client.title("principal") == "Segundo"; }))
      << client.title("principal");
}

TEST(MainWindow, PageStorageSurvivesARestartWithTheSameDataFolder) {
  // Each client runs in a child process of its own, so the second can find the value only in what
  // the first left on disk.
  ASSERT_EQ(run_in_child([] {
              Client client;
              client.js("principal", "localStorage.setItem('vexo-teste', 'salvo às 10h')");
            }),
            0);
  EXPECT_TRUE(std::filesystem::exists(desktop().client_data_dir()));
  ASSERT_EQ(run_in_child([] {
              Client client;
              EXPECT_EQ(client.js("principal", "return localStorage.getItem('vexo-teste')"), "salvo às 10h");
            }),
            0);
}

}  // namespace
}  // namespace vexo::test
