// What a secondary window holds is let go when it closes: its web view (and with it the page's
// share of the web process), whether the operator closes it or its page does.
#include <gtest/gtest.h>

#include "support/desktop/client.h"
#include "support/net/http_server.h"

namespace vexo::test {
namespace {

class WindowRelease : public testing::Test {
 protected:
  void SetUp() override {
    server.route("/origem", [](const HttpRequest&) { return HttpResponse{.body = "<title>Origem</title>"}; });
    server.route("/painel", [](const HttpRequest&) {
      return HttpResponse{.body = "<title>Painel</title><p>" + std::string(100000, 'x') + "</p>"};
    });
    ASSERT_TRUE(client.load("principal", server.base() + "/origem"));
  }

  // Opens the panel from the main window's page and watches its web view from then on.
  void open_panel() {
    client.js("principal", "window.painel = window.open('/painel', 'painel')");
    ASSERT_TRUE(client.wait_for_page("jpainel", server.base() + "/painel"));
    view = client.view("jpainel");
    g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
  }

  void TearDown() override {
    if (view) g_object_remove_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
  }

  HttpServer server;
  Client client;
  WebKitWebView* view = nullptr;  // cleared by GObject when the view is finalised
};

TEST_F(WindowRelease, ClosingTheWindowFinalisesItsWebView) {
  open_panel();
  client.close("jpainel");
  EXPECT_TRUE(client.wait_until([&] { return view == nullptr; }, 10s));
  EXPECT_EQ(client.labels(), std::vector<std::string>{"principal"});
}

TEST_F(WindowRelease, APageClosingItsWindowFinalisesItsWebView) {
  open_panel();
  client.js("principal", "window.painel.close()");
  EXPECT_TRUE(client.wait_until([&] { return view == nullptr; }, 10s));
  EXPECT_EQ(client.labels(), std::vector<std::string>{"principal"});
}

}  // namespace
}  // namespace vexo::test
