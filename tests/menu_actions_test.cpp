// The application menu: "Servidor" acts on the main window wherever it is chosen, the editing
// items act on the page being worked in, and the editing keys stay with the pages.
#include <gtest/gtest.h>

#include <algorithm>

#include "gtk/gobject.h"
#include "support/desktop/client.h"
#include "support/desktop/load_counter.h"
#include "support/desktop/operator.h"
#include "support/desktop/widget_tree.h"
#include "support/net/http_server.h"
#include "windows/server_pages.h"

namespace vexo::test {
namespace {

constexpr char kChooser[] = "vexo://localhost/index.html?escolher=1";

// A text field, and a record of the keys the page received while it had the focus.
constexpr char kFieldPage[] =
    "<!doctype html><title>Campo</title><input id='campo' value='abc'><input id='outro'>"
    "<script>window.teclas = [];"
    "addEventListener('keydown', e => {"
    "  if (e.ctrlKey && !['Control', 'Shift'].includes(e.key)) teclas.push((e.shiftKey ? 'shift+' : '') + e.key);"
    "});"
    "</script>";

// Every test starts with two windows: the main one on /tela and a secondary one, "jalvo-painel",
// which the main page opened. The server is declared before the client, so it is destroyed after
// it and still answers while the client closes.
class MenuActions : public testing::Test {
 protected:
  // The routes are set before the first load, and the main page must have arrived before it calls
  // window.open, since "/alvo/painel" is resolved against that page's address. These loads are the
  // first request for each path, which is why the tests look for a second one.
  void SetUp() override {
    serve_target_pages(server);
    server.route("/tela", [](const HttpRequest&) { return HttpResponse{.body = "<title>Tela</title><p>tela</p>"}; });
    server.route("/campo", [](const HttpRequest&) { return HttpResponse{.body = kFieldPage}; });
    webkit_web_view_load_uri(client.view("principal"), screen().c_str());
    ASSERT_TRUE(client.wait_for_page("principal", screen()));
    client.js("principal", "window.open('/alvo/painel')");
    ASSERT_TRUE(client.wait_for_page("jalvo-painel", panel()));
  }

  std::string screen() const { return server.base() + "/tela"; }
  std::string panel() const { return server.base() + "/alvo/painel"; }
  // Chooses the menu item `id`, as a click on it does.
  void choose(const char* id) {
    // All items go through one action, with the item's id as its string parameter, so no pointer
    // or key press is involved.
    g_action_group_activate_action(G_ACTION_GROUP(client.app()), kMenuEventAction, g_variant_new_string(id));
  }
  void activate(const char* label) {
    // Presenting a window only asks for the focus. The wait is needed because an item chosen
    // before the application's active window changes would act on the other window.
    gtk_window_present(client.window(label));
    ASSERT_TRUE(client.wait_until([&] { return gtk_application_get_active_window(client.app()) == client.window(label); }));
  }
  // Runs the main loop (the server's own wait would block it) until `path` was asked for `count` times.
  bool requested(const char* path, std::size_t count, std::chrono::milliseconds deadline = 10s) {
    // At least `count` requests are enough, counted since the server started. When a test expects
    // false, the whole deadline is spent waiting, so those calls pass a short one.
    return client.wait_until([&] { return server.count(path) >= count; }, deadline);
  }
  // The secondary window is never reloaded or sent away by the "Servidor" items.
  void expect_panel_untouched() {
    // The panel was requested once in SetUp, so a second request within this second would be a
    // reload. The address check then catches a window that was sent to another page.
    EXPECT_FALSE(requested("/alvo/painel", 2, 1s));
    EXPECT_EQ(client.uri("jalvo-painel"), panel());
  }

  HttpServer server;
  Client client;
};

// The parameter is the label of the window that has the focus when the item is chosen; the outcome
// must be the same for both.
class ServerItems : public MenuActions, public testing::WithParamInterface<const char*> {};

TEST_P(ServerItems, ReloadReloadsTheMainWindowOnly) {
  activate(GetParam());
  choose("recarregar");
  // The first request for /tela came from SetUp, so the second is the reload.
  EXPECT_TRUE(requested("/tela", 2));
  EXPECT_TRUE(client.wait_for_page("principal", screen()));
  EXPECT_EQ(client.uri("principal"), screen());
  expect_panel_untouched();
}

TEST_P(ServerItems, ChooseServerTakesTheMainWindowToTheChooser) {
  activate(GetParam());
  choose("trocar-servidor");
  // The chooser is an address of the client's own and not of the test server, so it is recognised
  // by its address and not by a request count.
  EXPECT_TRUE(client.wait_for_page("principal", kChooser));
  EXPECT_EQ(client.uri("principal"), kChooser);
  expect_panel_untouched();
}

INSTANTIATE_TEST_SUITE_P(ChosenIn, ServerItems, testing::Values("principal", "jalvo-painel"),
                         [](const testing::TestParamInfo<const char*>& param) {
                           // Test names allow no hyphen, so the labels are turned into words.
                           return std::string(param.param) == "principal" ? "MainWindow" : "SecondaryWindow";
                         });

TEST_F(MenuActions, TheRealKeysWorkInAnyWindow) {
  // Unlike choose(), the operator sends key presses, so this also covers the binding of keys to
  // items. They are pressed in the secondary window and must still act on the main one.
  Operator panel(client, "jalvo-painel");
  panel.press("ctrl+r");
  EXPECT_TRUE(requested("/tela", 2));
  panel.press("ctrl+shift+l");
  EXPECT_TRUE(client.wait_for_page("principal", kChooser));
  expect_panel_untouched();
  // Back on the chooser, reloading keeps choosing mode.
  LoadCounter loads(client.view("principal"));
  Operator(client, "principal").press("ctrl+r");
  // The address is the same before and after this reload, so a finished load is the only sign that
  // it took place. The counter was created once the chooser was already there and so starts after
  // that load.
  EXPECT_TRUE(client.wait_until([&] { return loads.finished() == 1; }));
  EXPECT_EQ(client.uri("principal"), kChooser);
}

TEST_F(MenuActions, NothingHappensWithoutTheMainWindow) {
  // The secondary window keeps the client running, so the items can still be chosen with no main
  // window to act on.
  client.close("principal");
  ASSERT_EQ(client.labels(), std::vector<std::string>{"jalvo-painel"});
  // Both ways in are tried, the menu action and the keys. Neither may fall back to the secondary
  // window or open a new main window.
  choose("recarregar");
  choose("trocar-servidor");
  Operator panel(client, "jalvo-painel");
  panel.press("ctrl+r");
  panel.press("ctrl+shift+l");
  expect_panel_untouched();
  EXPECT_EQ(client.labels(), std::vector<std::string>{"jalvo-painel"});
}

TEST_F(MenuActions, EditingKeysReachThePagesTextFields) {
  webkit_web_view_load_uri(client.view("jalvo-painel"), (server.base() + "/campo").c_str());
  ASSERT_TRUE(client.wait_for_page("jalvo-painel", server.base() + "/campo"));
  client.js("jalvo-painel", "document.querySelector('#campo').focus()");
  Operator panel(client, "jalvo-painel");
  // The page's own keydown listener records each key pressed with Ctrl. A key that the menu had
  // bound would be missing from the record.
  for (const char* keys : {"ctrl+a", "ctrl+c", "ctrl+x", "ctrl+v", "ctrl+z", "ctrl+shift+z", "ctrl+y"}) {
    panel.press(keys);
  }
  // With Shift held the browser reports the upper-case letter, so ctrl+shift+z is recorded as
  // "shift+" followed by "Z".
  const nlohmann::json expected = {"a", "c", "x", "v", "z", "shift+Z", "y"};
  EXPECT_TRUE(client.wait_until([&] { return client.js("jalvo-painel", "return teclas") == expected; }))
      << client.js("jalvo-painel", "return teclas");
  EXPECT_EQ(client.uri("principal"), screen());
  // /tela was requested once in SetUp; a second request here would mean that one of the keys had
  // reloaded the main window.
  EXPECT_FALSE(requested("/tela", 2, 500ms));
}

TEST_F(MenuActions, EditItemsActOnTheFocusedWindowsPage) {
  webkit_web_view_load_uri(client.view("jalvo-painel"), (server.base() + "/campo").c_str());
  ASSERT_TRUE(client.wait_for_page("jalvo-painel", server.base() + "/campo"));
  // The editing items act on the window in use, so the panel has to be active before the first one
  // is chosen.
  activate("jalvo-painel");
  client.js("jalvo-painel", "document.querySelector('#campo').focus()");
  choose("selecionar-tudo");
  EXPECT_TRUE(client.wait_until([&] {
    // The field holds "abc", so selecting everything gives the range 0 to 3. The script reaches
    // the field as `campo` because browsers expose elements by their id.
    return client.js("jalvo-painel", "return [campo.selectionStart, campo.selectionEnd]") == nlohmann::json({0, 3});
  }));
  choose("copiar");
  // The focus moves to the empty second field between copy and paste, so "abc" can get there only
  // through the clipboard.
  client.js("jalvo-painel", "document.querySelector('#outro').focus()");
  choose("colar");
  EXPECT_TRUE(client.wait_until([&] { return client.js("jalvo-painel", "return outro.value") == "abc"; }))
      << client.js("jalvo-painel", "return outro.value");
}

TEST_F(MenuActions, AboutShowsLogoNameVersionDescriptionAndMakerWithNothingSelected) {
  choose("sobre");
  GtkWindow* window = nullptr;
  // The dialog is found by its type among the windows on screen, as it has no label to look it up
  // by.
  ASSERT_TRUE(client.wait_until([&] { return (window = shown_toplevel_of_type(GTK_TYPE_ABOUT_DIALOG)) != nullptr; }));
  GtkAboutDialog* about = GTK_ABOUT_DIALOG(window);
  EXPECT_STREQ(gtk_window_get_title(window), "Sobre o Vexo Ingest");
  EXPECT_STREQ(gtk_about_dialog_get_logo_icon_name(about), "com.vexomedia.ingest");
  EXPECT_STREQ(gtk_about_dialog_get_program_name(about), "Vexo Ingest");
  EXPECT_STREQ(gtk_about_dialog_get_version(about), "0.1.0");
  EXPECT_STREQ(gtk_about_dialog_get_comments(about), "A tela dos servidores Vexo (Playout, Ingest, GC e MAM) fora do navegador");
  EXPECT_STREQ(gtk_about_dialog_get_copyright(about), "Copyright \u00A9 2026 Vexo Media");
  // Website, authors and license were left unset: GTK then returns null for the first two and
  // "unknown" for the last.
  EXPECT_EQ(gtk_about_dialog_get_website(about), nullptr);
  EXPECT_EQ(gtk_about_dialog_get_authors(about), nullptr);
  EXPECT_EQ(gtk_about_dialog_get_license_type(about), GTK_LICENSE_UNKNOWN);
  // What the operator sees: the texts, and no label with a selection (the name used to show
  // highlighted, as the first label took the keyboard).
  for (const char* text : {"Vexo Ingest", "0.1.0", "A tela dos servidores Vexo (Playout, Ingest, GC e MAM) fora do navegador",
                           "Copyright \u00A9 2026 Vexo Media"}) {
    EXPECT_TRUE(client.wait_until([&] {
      const auto texts = texts_on_screen(GTK_WIDGET(window));
      return std::find(texts.begin(), texts.end(), text) != texts.end();
    })) << text << " in " << testing::PrintToString(texts_on_screen(GTK_WIDGET(window)));
  }
  // Once the dialog has the keyboard, its first label would take it and select its text.
  ASSERT_TRUE(client.wait_until([&] { return gtk_window_is_active(window); }));
  // The result is ignored on purpose, as no widget has to take the focus. The wait only gives a
  // label up to one second to take it, so that the check below doesn't run too early.
  client.wait_until([&] { return gtk_window_get_focus(window) != nullptr; }, 1s);
  for (GtkWidget* label : widgets_under(GTK_WIDGET(window), [](GtkWidget* w) { return GTK_IS_LABEL(w); })) {
    int start = 0, end = 0;
    // A cursor in a label gives equal bounds; only differing bounds mean highlighted text.
    EXPECT_FALSE(gtk_label_get_selection_bounds(GTK_LABEL(label), &start, &end) && start != end)
        << gtk_label_get_text(GTK_LABEL(label));
  }
  // It is no window of the application's: it neither keeps the client running nor takes a label.
  EXPECT_EQ(client.labels(), (std::vector<std::string>{"jalvo-painel", "principal"}));
}

TEST_F(MenuActions, QuitClosesEveryWindow) {
  choose("sair");
  // The list must become empty, so both the main and the secondary window have to close.
  EXPECT_TRUE(client.wait_until([&] { return client.labels().empty(); })) << testing::PrintToString(client.labels());
}

TEST_F(MenuActions, CloseWindowClosesTheFocusedWindowOnly) {
  activate("jalvo-painel");
  choose("fechar-janela");
  // Exactly the main window must remain, which rules out both a wrong target and closing
  // everything.
  EXPECT_TRUE(client.wait_until([&] { return client.labels() == std::vector<std::string>{"principal"}; }))
      << testing::PrintToString(client.labels());
}

}  // namespace
}  // namespace vexo::test
