#include "gtk/full_screen.h"

#include <string>

#include "core/menu_model.h"
#include "gtk/gobject.h"

namespace vexo {
namespace {

constexpr char kStateKey[] = "vexo-full-screen";

struct FullScreen {
  GtkWidget* menu_bar = nullptr;  // a child of the window, or nothing
  WebKitWebView* view = nullptr;  // likewise
  GSimpleAction* action = nullptr;  // owned by the window's action map
  bool element = false;  // a page element fills the screen
  // The operator had the window full screen before the element asked: it stays so afterwards.
  bool kept_after_element = false;
};

FullScreen& state_of(gpointer window) {
  return *static_cast<FullScreen*>(g_object_get_data(G_OBJECT(window), kStateKey));
}

void on_toggle(GSimpleAction*, GVariant*, gpointer window) {
  FullScreen& state = state_of(window);
  if (state.element) {
    // Ending the element's full screen also gives the window back its size (on_leave).
    state.kept_after_element = false;
    webkit_web_view_evaluate_javascript(state.view, "document.exitFullscreen()", -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  } else if (gtk_window_is_fullscreen(GTK_WINDOW(window))) {
    gtk_window_unfullscreen(GTK_WINDOW(window));
  } else {
    gtk_window_fullscreen(GTK_WINDOW(window));
  }
}

void on_full_screen_changed(GtkWindow* window, GParamSpec*, gpointer) {
  FullScreen& state = state_of(window);
  const bool full = gtk_window_is_fullscreen(window);
  if (state.menu_bar) gtk_widget_set_visible(state.menu_bar, !full);
  g_simple_action_set_state(state.action, g_variant_new_boolean(full));
}

// Not handled: the engine goes on to make the window full screen.
gboolean on_enter(WebKitWebView*, gpointer window) {
  FullScreen& state = state_of(window);
  state.element = true;
  state.kept_after_element = gtk_window_is_fullscreen(GTK_WINDOW(window));
  return FALSE;
}

// Handled (TRUE) when the window was full screen before: the engine then leaves it so.
gboolean on_leave(WebKitWebView*, gpointer window) {
  FullScreen& state = state_of(window);
  state.element = false;
  return state.kept_after_element;
}

}  // namespace

void attach_full_screen(GtkWindow* window, GtkWidget* menu_bar, WebKitWebView* view) {
  auto* state = new FullScreen{.menu_bar = menu_bar, .view = view};
  g_object_set_data_full(G_OBJECT(window), kStateKey, state, delete_user_data<FullScreen>);

  const std::string name(kFullScreenId);
  auto action = GObjectPtr<GSimpleAction>::adopt(
      g_simple_action_new_stateful(name.c_str(), nullptr, g_variant_new_boolean(FALSE)));
  state->action = action.get();
  g_signal_connect_object(action.get(), "activate", G_CALLBACK(on_toggle), window, G_CONNECT_DEFAULT);
  g_action_map_add_action(G_ACTION_MAP(window), G_ACTION(action.get()));

  g_signal_connect(window, "notify::fullscreened", G_CALLBACK(on_full_screen_changed), nullptr);
  g_signal_connect_object(view, "enter-fullscreen", G_CALLBACK(on_enter), window, G_CONNECT_DEFAULT);
  g_signal_connect_object(view, "leave-fullscreen", G_CALLBACK(on_leave), window, G_CONNECT_DEFAULT);
}

}  // namespace vexo
