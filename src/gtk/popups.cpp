#include "gtk/popups.h"

#include <string>

#include "core/url_policy.h"
#include "gtk/notices.h"
#include "gtk/page_address.h"
#include "gtk/window_placement.h"
#include "gtk/windows.h"

namespace vexo {
namespace {

// A secondary window holds about 30 MB; a page opening windows in a loop must not exhaust the machine.
constexpr int kMaxSecondaryWindows = 20;

constexpr char kWindowLimitNotice[] =
    "Limite de 20 janelas abertas atingido: feche uma janela para abrir outra.";

int secondary_window_count(GtkApplication* app) {
  int count = 0;
  for (GList* item = gtk_application_get_windows(app); item; item = item->next) {
    if (label_of(GTK_WINDOW(item->data)).starts_with('j')) ++count;
  }
  return count;
}

GtkWindow* window_of(GtkApplication* app, WebKitWebView* view) {
  for (GList* item = gtk_application_get_windows(app); item; item = item->next) {
    if (web_view_of(GTK_WINDOW(item->data)) == view) return GTK_WINDOW(item->data);
  }
  return nullptr;
}

// The request passed the URL policy: loading it is what the page could have done itself.
void reuse(GtkWindow* window, const std::string& uri) {
  webkit_web_view_load_uri(web_view_of(window), uri.c_str());
  gtk_window_present(window);
}

// The engine has given the new view its page and the page's window features: place the window
// where the page asked (its size stays the client's) and show it.
void on_ready_to_show(WebKitWebView* view, gpointer window) {
  GdkRectangle geometry{};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &geometry);
  // The engine reports an unrequested position as (0, 0), so a request for exactly that corner
  // gets the desktop's default placement.
  if (geometry.x != 0 || geometry.y != 0) place_when_mapped(GTK_WINDOW(window), geometry.x, geometry.y);
  gtk_window_present(GTK_WINDOW(window));
}

// A page may close the window it was opened in (window.close()), as in a browser.
void on_close(WebKitWebView*, gpointer window) { gtk_window_destroy(GTK_WINDOW(window)); }

GtkWidget* create(GtkApplication* app, WebKitWebView* requester, const std::string& label) {
  const BrowserWindowSpec options{
      .label = label,
      .first_uri = {},  // the engine loads the request into the untouched view itself
      .minimum_web_view_size = std::nullopt,  // secondary windows may be made as small as the operator likes
      .related_view = requester,
  };
  GtkWindow* window = build_browser_window(app, options);
  WebKitWebView* view = web_view_of(window);
  g_signal_connect_object(view, "ready-to-show", G_CALLBACK(on_ready_to_show), window, G_CONNECT_DEFAULT);
  g_signal_connect_object(view, "close", G_CALLBACK(on_close), window, G_CONNECT_DEFAULT);
  return GTK_WIDGET(view);
}

}  // namespace

GtkWidget* handle_new_window_request(GtkApplication* app, WebKitWebView* requester, WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* requested = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (!requested) return nullptr;
  const auto decision = decide_window_request(requested, committed_address(requester));
  const auto* open = std::get_if<OpenInWindow>(&decision);
  if (!open) return nullptr;

  if (GtkWindow* shown = find_window(app, open->label)) {
    reuse(shown, open->uri);
    return nullptr;
  }
  if (secondary_window_count(app) >= kMaxSecondaryWindows) {
    show_notice(window_of(app, requester), Notice{.text = kWindowLimitNotice});
    return nullptr;
  }
  return create(app, requester, open->label);
}

}  // namespace vexo
