// Script calls that open windows: names, features, placement, and what a server's page may open.
#include <gtest/gtest.h>

#include "support/desktop/client.h"
#include "support/desktop/window_manager.h"
#include "support/desktop/x11_windows.h"
#include "support/net/http_server.h"
#include "windows/server_pages.h"

namespace vexo::test {
namespace {

class WindowOpen : public testing::Test {
 protected:
  void SetUp() override {
    serve_target_pages(server);
    server.route("/origem", [](const HttpRequest&) {
      return HttpResponse{.body = "<!doctype html><title>Origem</title><p>origem</p>"};
    });
    webkit_web_view_load_uri(client.view("principal"), page().c_str());
    ASSERT_TRUE(client.wait_for_page("principal", page()));
  }

  std::string page() const { return server.base() + "/origem"; }
  std::string target(std::string_view name) const { return server.base() + "/alvo/" + std::string(name); }
  // Opens `url` from the main window's page with window.open; returns whether the page got a window back.
  bool open(std::string_view url, std::string_view name = "", std::string_view features = "") {
    return client.js("principal", "return window.open(" + nlohmann::json(std::string(url)).dump() + ", " +
                                      nlohmann::json(std::string(name)).dump() + ", " +
                                      nlohmann::json(std::string(features)).dump() + ") !== null");
  }
  nlohmann::json inner_size(std::string_view label) { return client.js(label, "return [innerWidth, innerHeight]"); }

  HttpServer server;
  Client client;
};

TEST_F(WindowOpen, EveryWindowNameOpensASecondaryWindow) {
  const std::vector<std::string> names = {"_self", "_top", "_parent", "painel", "_blank", ""};
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(open(target("n" + std::to_string(i)), names[i])) << names[i];
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string label = "jalvo-n" + std::to_string(i);
    EXPECT_TRUE(client.wait_for_page(label, target("n" + std::to_string(i)))) << names[i];
    EXPECT_TRUE(client.wait_until([&] { return client.title(label) == "Alvo n" + std::to_string(i); }));
  }
  EXPECT_EQ(client.labels().size(), names.size() + 1);
  EXPECT_EQ(client.uri("principal"), page());
  EXPECT_EQ(client.title("principal"), "Origem");
}

TEST_F(WindowOpen, OneNameTwoPathsOpensTwoWindows) {
  EXPECT_TRUE(open(target("um"), "painel"));
  EXPECT_TRUE(open(target("dois"), "painel"));
  EXPECT_TRUE(client.wait_for_page("jalvo-um", target("um")));
  EXPECT_TRUE(client.wait_for_page("jalvo-dois", target("dois")));
  EXPECT_EQ(client.labels(), (std::vector<std::string>{"jalvo-dois", "jalvo-um", "principal"}));
  EXPECT_EQ(client.uri("principal"), page());
}

TEST_F(WindowOpen, TheRequestedSizeGivesWayToTheClientsOwn) {
  EXPECT_TRUE(open(target("pequena"), "x", "width=400,height=300"));
  EXPECT_TRUE(open(target("comum")));
  for (const char* label : {"jalvo-pequena", "jalvo-comum"}) {
    ASSERT_TRUE(client.wait_until([&] { return client.window(label) != nullptr; })) << label;
    EXPECT_TRUE(client.wait_until([&] { return inner_size(label) == nlohmann::json({1600, 950}); }))
        << label << ": " << inner_size(label);
    // No minimum size of its own: the operator may make it smaller than the main window's minimum.
    int width = -2, height = -2;
    gtk_widget_get_size_request(GTK_WIDGET(client.view(label)), &width, &height);
    EXPECT_EQ(width, -1) << label;
    EXPECT_EQ(height, -1) << label;
  }
}

TEST_F(WindowOpen, ARemotePageCannotOpenTheStartPage) {
  open("vexo://localhost/index.html?escolher=1", "inicio");
  // Requests reach the client in order: once this one is in, the first one was answered.
  EXPECT_TRUE(open(target("depois")));
  EXPECT_TRUE(client.wait_for_page("jalvo-depois", target("depois")));
  EXPECT_EQ(client.labels(), (std::vector<std::string>{"jalvo-depois", "principal"}));
  EXPECT_EQ(client.uri("principal"), page());
}

TEST_F(WindowOpen, APageMayCloseTheWindowItWasOpenedIn) {
  EXPECT_TRUE(open(target("fechar")));
  ASSERT_TRUE(client.wait_for_page("jalvo-fechar", target("fechar")));
  client.js("jalvo-fechar", "setTimeout(() => window.close(), 0)");
  EXPECT_TRUE(client.wait_until([&] { return client.window("jalvo-fechar") == nullptr; }));
  EXPECT_EQ(client.labels(), std::vector<std::string>{"principal"});
  // The main window is not the page's to close.
  client.js("principal", "window.close()");
  client.pump(500ms);
  EXPECT_EQ(client.labels(), std::vector<std::string>{"principal"});
}

TEST(WindowOpenFromTheStartPage, TheStartPageMayOpenItsOwnOrigin) {
  Client client;
  client.js("principal", "window.open('vexo://localhost/index.html?escolher=1')");
  EXPECT_TRUE(client.wait_for_page("jindex-html", "vexo://localhost/index.html?escolher=1"));
  EXPECT_EQ(client.uri("principal"), "vexo://localhost/index.html");
  // A local page may call the host's commands in any window, not only in the main one.
  EXPECT_EQ(client.invoke("jindex-html", "produto"), (nlohmann::json{{"ok", true}, {"value", "ingest"}}));
}

// Placement is the window manager's business on X11: it is asked only once the window is mapped.
TEST(WindowPlacement, ARequestedPositionIsHonouredUnderAWindowManager) {
  WindowManager window_manager;
  HttpServer server;
  serve_target_pages(server);
  server.route("/origem", [](const HttpRequest&) { return HttpResponse{.body = "<title>Origem</title>"}; });
  Client client;
  webkit_web_view_load_uri(client.view("principal"), (server.base() + "/origem").c_str());
  ASSERT_TRUE(client.wait_for_page("principal", server.base() + "/origem"));

  client.js("principal", "window.open('/alvo/posicao', 'x', 'left=50,top=60,width=400,height=300')");
  ASSERT_TRUE(client.wait_for_page("jalvo-posicao", server.base() + "/alvo/posicao"));
  GtkWindow* window = client.window("jalvo-posicao");
  EXPECT_TRUE(client.wait_until([&] { return outer_position(window) == Point{50, 60}; }))
      << outer_position(window).x << "," << outer_position(window).y;
  EXPECT_TRUE(client.wait_until(
      [&] { return client.js("jalvo-posicao", "return [innerWidth, innerHeight]") == nlohmann::json({1600, 950}); }));
  EXPECT_EQ(client.uri("principal"), server.base() + "/origem");
}

}  // namespace
}  // namespace vexo::test
