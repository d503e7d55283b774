/*
 * Shows a thin bar at the top of the page area while a view loads, but only for loads that last
 * longer than kShowAfterMs. The view's is-loading signal starts and cancels the delay, and its
 * progress signal moves the bar. The id of the pending timer is kept as data on the bar, and its
 * presence there means that a timer is running.
 */
#include "gtk/progress_line.h"

#include <string>

#include "core/palette.h"
#include "gtk/engine.h"
#include "gtk/gobject.h"

namespace vexo {
namespace {

constexpr guint kShowAfterMs = 300;
constexpr char kTimerKey[] = "vexo-progress-timer";
constexpr char kStyleClass[] = "vexo-progresso";

// The style is installed once for the process, so the accent of the first successful call stays.
// Without a display nothing is marked as installed, and a later call tries again.
void install_style(std::string_view accent) {
  static bool installed = false;
  GdkDisplay* display = gdk_display_get_default();
  if (installed || !display) return;
  const std::string css = std::string("progressbar.") + kStyleClass +
                          " > trough { min-height: 3px; background: none; border: none; border-radius: 0; }"
                          "progressbar." +
                          kStyleClass + " > trough > progress { min-height: 3px; border: none; border-radius: 0;" +
                          " background: " + std::string(accent) + "; }";
  auto provider = GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1);
  gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider.get()),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  installed = true;
}

// Runs when the timer's entry on the bar is cleared or the bar is finalised, so the callback can't
// fire on a bar that is gone.
void remove_timer(gpointer id) { g_source_remove(GPOINTER_TO_UINT(id)); }

gboolean on_moment_passed(gpointer line) {
  // The source ends here: take it off the line so that nothing removes it again.
  g_object_steal_data(G_OBJECT(line), kTimerKey);
  gtk_widget_set_visible(GTK_WIDGET(line), TRUE);
  return G_SOURCE_REMOVE;
}

void on_progress(WebKitWebView* view, GParamSpec*, gpointer line) {
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(line), webkit_web_view_get_estimated_load_progress(view));
}

void on_loading(WebKitWebView* view, GParamSpec*, gpointer line) {
  if (!webkit_web_view_is_loading(view)) {
    g_object_set_data(G_OBJECT(line), kTimerKey, nullptr);  // removes a pending timer
    gtk_widget_set_visible(GTK_WIDGET(line), FALSE);
    return;
  }
  // Sets the fraction before the bar can appear, so it doesn't come up with the value of the
  // previous load.
  on_progress(view, nullptr, line);
  // A bar already visible or already waiting needs no second timer. A load that ends after 200 ms
  // clears its timer before the 300 ms are over and is never shown.
  if (gtk_widget_get_visible(GTK_WIDGET(line)) || g_object_get_data(G_OBJECT(line), kTimerKey)) return;
  const guint timer = g_timeout_add(kShowAfterMs, on_moment_passed, line);
  g_object_set_data_full(G_OBJECT(line), kTimerKey, GUINT_TO_POINTER(timer), remove_timer);
}

}  // namespace

void attach_progress_line(GtkApplication* app, GtkOverlay* overlay, WebKitWebView* view) {
  install_style(accent_colour(Engine::of(app).config().identity.role));
  GtkWidget* line = gtk_progress_bar_new();
  gtk_widget_add_css_class(line, kStyleClass);
  gtk_widget_set_valign(line, GTK_ALIGN_START);
  gtk_widget_set_hexpand(line, TRUE);
  // Lets clicks on the strip reach the page underneath.
  gtk_widget_set_can_target(line, FALSE);
  gtk_widget_set_visible(line, FALSE);
  gtk_overlay_add_overlay(overlay, line);
  g_signal_connect_object(view, "notify::is-loading", G_CALLBACK(on_loading), line, G_CONNECT_DEFAULT);
  g_signal_connect_object(view, "notify::estimated-load-progress", G_CALLBACK(on_progress), line, G_CONNECT_DEFAULT);
}

}  // namespace vexo
