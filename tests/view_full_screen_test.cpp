// Full screen under a window manager: F11 and "Exibir › Tela cheia" fill the screen and hide the
// menu bar, and F11 brings both back while Escape stays the page's; a video's own full screen hides
// the menu bar too, and Escape ends it.
#include <gtest/gtest.h>

#include "support/desktop/client.h"
#include "support/desktop/operator.h"
#include "support/desktop/widget_tree.h"
#include "support/desktop/window_manager.h"
#include "support/net/http_server.h"

namespace vexo::test {
namespace {

// The test display's screen (desktop_session.cpp).
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1200;

constexpr char kPage[] =
    "<!doctype html><title>Vídeo</title><style>body{margin:0;font:18px sans-serif}</style>"
    "<video id='video' width='320' height='180' style='background:#123'></video>"
    "<button id='cheia' onclick='video.requestFullscreen().catch(e => recusas.push(String(e)))'>tela cheia</button>"
    "<script>window.escapes = 0; window.recusas = [];"
    "addEventListener('keydown', e => { if (e.key === 'Escape') escapes++; });</script>";

// The page's button that asks for the video's full screen, pressed with the keyboard: full screen
// needs the user's activation, which the engine (WebKitGTK 2.50 under Xvfb) grants reliably to a key
// press but drops for some clicks.
void ask_for_video_full_screen(Client& client, Operator& op) {
  client.js("principal", "document.querySelector('#cheia').focus()");
  op.press("Return");
}

class FullScreen : public testing::Test {
 protected:
  void SetUp() override {
    server.route("/video", [](const HttpRequest&) { return HttpResponse{.body = kPage}; });
    ASSERT_TRUE(client.load("principal", server.base() + "/video"));
    window = client.window("principal");
    menu_bar = shown_widget_of_type(GTK_WIDGET(window), GTK_TYPE_POPOVER_MENU_BAR);
    ASSERT_NE(menu_bar, nullptr);
    windowed_width = gtk_widget_get_width(GTK_WIDGET(window));
    windowed_height = gtk_widget_get_height(GTK_WIDGET(window));
  }

  bool fills_the_screen() {
    return gtk_window_is_fullscreen(window) && gtk_widget_get_width(GTK_WIDGET(window)) == kScreenWidth &&
           gtk_widget_get_height(GTK_WIDGET(window)) == kScreenHeight && !gtk_widget_get_mapped(menu_bar);
  }
  bool windowed() {
    return !gtk_window_is_fullscreen(window) && gtk_widget_get_width(GTK_WIDGET(window)) == windowed_width &&
           gtk_widget_get_height(GTK_WIDGET(window)) == windowed_height && gtk_widget_get_mapped(menu_bar);
  }
  // The on/off state that "Exibir › Tela cheia" shows.
  bool menu_says_full_screen() {
    GVariant* state = g_action_group_get_action_state(G_ACTION_GROUP(window), "tela-cheia");
    const bool on = state && g_variant_get_boolean(state);
    if (state) g_variant_unref(state);
    return on;
  }
  std::string size() {
    return std::to_string(gtk_widget_get_width(GTK_WIDGET(window))) + "x" +
           std::to_string(gtk_widget_get_height(GTK_WIDGET(window))) + (gtk_window_is_fullscreen(window) ? " full" : "");
  }

  WindowManager window_manager;
  HttpServer server;
  Client client;
  GtkWindow* window = nullptr;
  GtkWidget* menu_bar = nullptr;
  int windowed_width = 0;
  int windowed_height = 0;
};

TEST_F(FullScreen, F11FillsTheScreenAndBringsTheWindowBack) {
  Operator op(client);
  EXPECT_FALSE(menu_says_full_screen());
  op.press("F11");
  ASSERT_TRUE(client.wait_until([&] { return fills_the_screen(); })) << size();
  EXPECT_TRUE(menu_says_full_screen());

  // Escape is the page's, as in a browser: it gets the key and the window stays.
  op.press("Escape");
  EXPECT_TRUE(client.wait_until([&] { return client.js("principal", "return escapes") == 1; }));
  EXPECT_TRUE(fills_the_screen()) << size();

  op.press("F11");
  EXPECT_TRUE(client.wait_until([&] { return windowed(); })) << size();
  EXPECT_FALSE(menu_says_full_screen());
}

TEST_F(FullScreen, TheMenuItemSwitchesItToo) {
  g_action_group_activate_action(G_ACTION_GROUP(window), "tela-cheia", nullptr);
  ASSERT_TRUE(client.wait_until([&] { return fills_the_screen(); })) << size();
  g_action_group_activate_action(G_ACTION_GROUP(window), "tela-cheia", nullptr);
  EXPECT_TRUE(client.wait_until([&] { return windowed(); })) << size();
}

TEST_F(FullScreen, AVideosFullScreenHidesTheMenuBarAndEscapeEndsIt) {
  Operator op(client);
  ask_for_video_full_screen(client, op);
  ASSERT_TRUE(client.wait_until([&] { return fills_the_screen(); })) << size() << client.js("principal", "return recusas");
  EXPECT_TRUE(client.wait_until([&] {
    return client.js("principal", "return document.fullscreenElement && document.fullscreenElement.id") == "video";
  }));
  op.press("Escape");
  EXPECT_TRUE(client.wait_until([&] { return windowed(); })) << size();
  EXPECT_TRUE(client.wait_until(
      [&] { return client.js("principal", "return document.fullscreenElement === null") == true; }));
}

// A video that leaves its full screen leaves the window as the operator had it.
TEST_F(FullScreen, AVideoInAFullScreenWindowLeavesItFullScreen) {
  Operator op(client);
  op.press("F11");
  ASSERT_TRUE(client.wait_until([&] { return fills_the_screen(); })) << size();
  ask_for_video_full_screen(client, op);
  ASSERT_TRUE(client.wait_until([&] {
    return client.js("principal", "return document.fullscreenElement !== null") == true;
  }));
  op.press("Escape");
  EXPECT_TRUE(client.wait_until([&] { return client.js("principal", "return document.fullscreenElement === null") == true; }));
  EXPECT_FALSE(client.wait_until([&] { return !fills_the_screen(); }, 1s)) << size();
  op.press("F11");
  EXPECT_TRUE(client.wait_until([&] { return windowed(); })) << size();
}

}  // namespace
}  // namespace vexo::test
