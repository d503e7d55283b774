// The benchmark's reference: one GTK 4 window around one WebKitGTK 6.0 web view with the engine's
// defaults, and popups as plain windows. Nothing of the client (no menu, bridge, local scheme or
// single-instance check), so the client can be compared with what the engine itself costs.
//
//   vexo-bench-bare [--cpu] URL
//
// --cpu draws the way the client does on a machine without a GPU: GTK's cairo renderer, GL left
// uninitialised, and the engine without hardware acceleration.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstring>

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 950;

GMainLoop* loop = nullptr;

void follow_title(WebKitWebView* view, GParamSpec*, gpointer window) {
  const char* title = webkit_web_view_get_title(view);
  gtk_window_set_title(GTK_WINDOW(window), title ? title : "");
}

GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction*, gpointer);

GtkWindow* make_window(WebKitWebView* view) {
  GtkWindow* window = GTK_WINDOW(gtk_window_new());
  gtk_window_set_title(window, "");
  gtk_window_set_default_size(window, kWidth, kHeight);
  gtk_window_set_child(window, GTK_WIDGET(view));
  g_signal_connect_object(view, "notify::title", G_CALLBACK(follow_title), window, G_CONNECT_DEFAULT);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  return window;
}

void present(WebKitWebView*, gpointer window) { gtk_window_present(GTK_WINDOW(window)); }
void close_window(WebKitWebView*, gpointer window) { gtk_window_destroy(GTK_WINDOW(window)); }

GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction*, gpointer) {
  auto* popup = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", view, "settings",
                                             webkit_web_view_get_settings(view), nullptr));
  GtkWindow* window = make_window(popup);
  g_signal_connect_object(popup, "ready-to-show", G_CALLBACK(present), window, G_CONNECT_DEFAULT);
  g_signal_connect_object(popup, "close", G_CALLBACK(close_window), window, G_CONNECT_DEFAULT);
  return GTK_WIDGET(popup);
}

void quit(GtkWidget*, gpointer) { g_main_loop_quit(loop); }

}  // namespace

int main(int argc, char** argv) {
  int at = 1;
  const bool cpu_path = at < argc && std::strcmp(argv[at], "--cpu") == 0;
  if (cpu_path) ++at;
  if (at + 1 != argc) {
    g_printerr("usage: vexo-bench-bare [--cpu] URL\n");
    return 2;
  }
  if (cpu_path) {
    g_setenv("GSK_RENDERER", "cairo", TRUE);
    g_setenv("GDK_DEBUG", "gl-disable", TRUE);
  }
  gtk_init();
  loop = g_main_loop_new(nullptr, FALSE);

  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  if (cpu_path) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWindow* window = make_window(view);
  g_signal_connect(window, "destroy", G_CALLBACK(quit), nullptr);
  webkit_web_view_load_uri(view, argv[at]);
  gtk_window_present(window);

  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return 0;
}
