// Windows that are easy to find: the "Servidor" items bring the main window forward when they act
// on it and are disabled without it, and "Janela" lists the open windows and brings the chosen one
// forward; all under a window manager, with the operator's keys and pointer.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/desktop/client.h"
#include "support/desktop/operator.h"
#include "support/desktop/widget_tree.h"
#include "support/desktop/window_manager.h"
#include "support/net/http_server.h"
#include "windows/server_pages.h"

namespace vexo::test {
namespace {

constexpr char kChooser[] = "vexo://localhost/index.html?escolher=1";

// The menu's texts end with the list of windows.
bool ends_with(const std::vector<std::string>& texts, const std::vector<std::string>& windows) {
  return texts.size() >= windows.size() && std::equal(windows.rbegin(), windows.rend(), texts.rbegin());
}

class WindowMenu : public testing::Test {
 protected:
  void SetUp() override {
    serve_target_pages(server);
    server.route("/tela", [](const HttpRequest&) { return HttpResponse{.body = "<title>Tela</title><p>tela</p>"}; });
    ASSERT_TRUE(client.load("principal", screen()));
    client.js("principal", "window.open('/alvo/painel'); window.open('/alvo/outro')");
    ASSERT_TRUE(client.wait_for_page("jalvo-painel", server.base() + "/alvo/painel"));
    ASSERT_TRUE(client.wait_for_page("jalvo-outro", server.base() + "/alvo/outro"));
    ASSERT_TRUE(client.wait_until([&] { return client.title("jalvo-outro") == "Alvo outro"; }));
  }

  std::string screen() const { return server.base() + "/tela"; }
  bool active(const char* label) {
    return client.wait_until([&] { return gtk_window_is_active(client.window(label)); });
  }
  bool enabled(const char* action) { return g_action_group_get_action_enabled(G_ACTION_GROUP(client.app()), action); }

  // Opens the menu `title` of the window's menu bar with the pointer; its items as drawn.
  GtkWidget* open_menu(const char* label, const char* title) {
    GtkWidget* window = GTK_WIDGET(client.window(label));
    GtkWidget* item = menu_item_anywhere(window, title);
    EXPECT_NE(item, nullptr) << title;
    if (!item) return nullptr;
    click_widget(item);
    GtkWidget* menu = nullptr;
    EXPECT_TRUE(client.wait_until([&] { return (menu = shown_widget_of_type(window, GTK_TYPE_POPOVER_MENU)) != nullptr; }));
    return menu;
  }

  WindowManager window_manager;
  HttpServer server;
  Client client;
};

TEST_F(WindowMenu, ServerItemsChosenInASecondaryWindowBringTheMainWindowForward) {
  Operator panel(client, "jalvo-painel");
  ASSERT_TRUE(active("jalvo-painel"));
  panel.press("ctrl+r");
  EXPECT_TRUE(client.wait_until([&] { return server.count("/tela") >= 2; }));
  EXPECT_TRUE(active("principal")) << "the reloaded main window stayed behind";

  panel.focus();
  ASSERT_TRUE(active("jalvo-painel"));
  panel.press("ctrl+shift+l");
  EXPECT_TRUE(client.wait_for_page("principal", kChooser));
  EXPECT_TRUE(active("principal")) << "the chooser stayed behind";
  EXPECT_EQ(client.uri("jalvo-painel"), server.base() + "/alvo/painel");
}

TEST_F(WindowMenu, WithoutTheMainWindowTheServerItemsAreDisabled) {
  GtkWidget* panel = GTK_WIDGET(client.window("jalvo-painel"));
  ASSERT_TRUE(enabled("recarregar") && enabled("trocar-servidor"));
  EXPECT_TRUE(gtk_widget_get_sensitive(menu_item_anywhere(panel, "Recarregar a tela")));

  client.close("principal");
  EXPECT_TRUE(client.wait_until([&] { return !enabled("recarregar") && !enabled("trocar-servidor"); }));
  EXPECT_TRUE(client.wait_until([&] {
    return !gtk_widget_get_sensitive(menu_item_anywhere(panel, "Recarregar a tela")) &&
           !gtk_widget_get_sensitive(menu_item_anywhere(panel, "Trocar de servidor\u2026"));
  }));
  // The keys do nothing either, and reach no window.
  Operator(client, "jalvo-painel").press("ctrl+r");
  EXPECT_FALSE(client.wait_until([&] { return server.count("/alvo/painel") >= 2; }, 1s));
  EXPECT_EQ(client.labels(), (std::vector<std::string>{"jalvo-outro", "jalvo-painel"}));
}

TEST_F(WindowMenu, JanelaListsTheOpenWindowsAndBringsTheChosenOneForward) {
  Operator(client, "jalvo-painel");
  GtkWidget* menu = open_menu("jalvo-painel", "Janela");
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(client.wait_until([&] {
    return ends_with(texts_on_screen(menu), {"Janela principal \u2014 Tela", "Alvo painel", "Alvo outro"});
  })) << testing::PrintToString(texts_on_screen(menu));
  click_widget(menu_item_on_screen(menu, "Alvo outro"));
  EXPECT_TRUE(active("jalvo-outro"));

  // The list follows windows that close and titles that change.
  client.close("jalvo-painel");
  client.js("principal", "document.title = 'Tela_nova'");
  menu = open_menu("jalvo-outro", "Janela");
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(client.wait_until([&] {
    return ends_with(texts_on_screen(menu), {"Janela principal \u2014 Tela_nova", "Alvo outro"});
  })) << testing::PrintToString(texts_on_screen(menu));
  click_widget(menu_item_on_screen(menu, "Janela principal \u2014 Tela_nova"));
  EXPECT_TRUE(active("principal"));
}

}  // namespace
}  // namespace vexo::test
