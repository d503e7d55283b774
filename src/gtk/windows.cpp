#include "gtk/windows.h"

#include "core/page_script.h"
#include "gtk/bridge.h"
#include "gtk/browser_duties.h"
#include "gtk/context_menus.h"
#include "gtk/engine.h"
#include "gtk/full_screen.h"
#include "gtk/first_paint.h"
#include "gtk/gobject.h"
#include "gtk/load_failures.h"
#include "gtk/navigation_guard.h"
#include "gtk/notices.h"
#include "gtk/page_address.h"
#include "gtk/popups.h"
#include "gtk/progress_line.h"
#include "gtk/renderer_recovery.h"
#include "gtk/saved_servers_copy.h"
#include "gtk/shell.h"
#include "gtk/zoom.h"

namespace vexo {
namespace {

constexpr char kLabelKey[] = "vexo-label";
constexpr char kWebViewKey[] = "vexo-web-view";

void add_link_target_script(WebKitUserContentManager* content) {
  const std::string source(link_target_script());
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// One user-content manager per view: it carries the bridge, whose answers go back to that view.
GObjectPtr<WebKitUserContentManager> make_page_content(GtkApplication* app) {
  auto content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  install_bridge(app, content.get(), shell_hooks(app).command_table);
  SavedServersCopy::of(app).prepare(content.get());
  add_link_target_script(content.get());
  return content;
}

WebKitWebView* make_web_view(GtkApplication* app, WebKitWebView* related_view) {
  const Engine& engine = Engine::of(app);
  const auto content = make_page_content(app);
  if (related_view) {
    return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related_view, "settings",
                                        engine.settings(), "user-content-manager", content.get(), nullptr));
  }
  return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine.context(), "network-session",
                                      engine.session(), "settings", engine.settings(), "user-content-manager",
                                      content.get(), nullptr));
}

void follow_title(WebKitWebView* view, GParamSpec*, gpointer window) {
  const char* title = webkit_web_view_get_title(view);
  gtk_window_set_title(GTK_WINDOW(window), title && *title ? title : kInitialTitle);
}

GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer app) {
  return handle_new_window_request(GTK_APPLICATION(app), view, action);
}

void unref_application(gpointer app, GClosure*) { g_object_unref(app); }

void connect_web_view_hooks(GtkApplication* app, GtkWindow* window, WebKitWebView* view) {
  track_committed_address(view);
  guard_navigations(view);
  watch_load_failures(window, view);
  recover_from_renderer_deaths(view);
  g_signal_connect_object(view, "notify::title", G_CALLBACK(follow_title), window, G_CONNECT_DEFAULT);
  // Each handler holds its own reference to the application, as long as the view lives.
  g_signal_connect_data(view, "create", G_CALLBACK(on_create), g_object_ref(app), unref_application,
                        G_CONNECT_DEFAULT);
}

GtkWidget* make_menu_bar(GtkApplication* app) {
  GMenuModel* model = gtk_application_get_menubar(app);
  return model ? gtk_popover_menu_bar_new_from_model(model) : nullptr;
}

int natural_height(GtkWidget* widget, int width) {
  int minimum = 0, natural = 0;
  gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, width, &minimum, &natural, nullptr, nullptr);
  return natural;
}

}  // namespace

GtkWindow* build_browser_window(GtkApplication* app, const BrowserWindowSpec& options) {
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(app));
  g_object_set_data_full(G_OBJECT(window), kLabelKey, g_strdup(options.label.c_str()), g_free);
  gtk_window_set_title(window, kInitialTitle);

  WebKitWebView* view = make_web_view(app, options.related_view);
  paint_before_page(window, view);
  connect_web_view_hooks(app, window, view);
  // Loading first lets the engine start its page process while the rest of the window is built.
  if (!options.first_uri.empty()) webkit_web_view_load_uri(view, options.first_uri.c_str());
  g_object_set_data(G_OBJECT(window), kWebViewKey, view);
  gtk_widget_set_hexpand(GTK_WIDGET(view), TRUE);
  gtk_widget_set_vexpand(GTK_WIDGET(view), TRUE);
  // The web view's own minimum is the window's minimum; without one the window may shrink freely.
  if (options.minimum_web_view_size) {
    gtk_widget_set_size_request(GTK_WIDGET(view), options.minimum_web_view_size->width,
                                options.minimum_web_view_size->height);
  }

  // The menu bar is a widget of each window's own, so that its height can be added to the window's
  // size and the page gets exactly the web view area it was promised.
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  int menu_height = 0;
  GtkWidget* menu_bar = make_menu_bar(app);
  if (menu_bar) {
    gtk_box_append(GTK_BOX(box), menu_bar);
    menu_height = natural_height(menu_bar, options.web_view_size.width);
  }
  // Notices float over the top of the page instead of pushing it down.
  GtkWidget* overlay = gtk_overlay_new();
  gtk_overlay_set_child(GTK_OVERLAY(overlay), GTK_WIDGET(view));
  attach_notice_area(window, GTK_OVERLAY(overlay));
  attach_progress_line(app, GTK_OVERLAY(overlay), view);
  gtk_box_append(GTK_BOX(box), overlay);
  gtk_window_set_child(window, box);
  // The page has the keyboard from the start: what the operator types goes to it at once.
  gtk_window_set_focus(window, GTK_WIDGET(view));
  gtk_window_set_default_size(window, options.web_view_size.width, options.web_view_size.height + menu_height);

  attach_browser_duties(app, view, options.related_view);
  trim_context_menus(view);
  attach_zoom(window, view);
  attach_full_screen(window, menu_bar, view);
  return window;
}

WebKitWebView* web_view_of(GtkWindow* window) {
  return window ? static_cast<WebKitWebView*>(g_object_get_data(G_OBJECT(window), kWebViewKey)) : nullptr;
}

std::string label_of(GtkWindow* window) {
  const auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(window), kLabelKey));
  return label ? label : "";
}

GtkWindow* find_window(GtkApplication* app, std::string_view label) {
  for (GList* item = gtk_application_get_windows(app); item; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    if (label_of(window) == label) return window;
  }
  return nullptr;
}

bool setup_main_window(GtkApplication* app, GError**) {
  const BrowserWindowSpec options{
      .label = kMainWindowLabel,
      .first_uri = Engine::of(app).config().start_page_url,
      .minimum_web_view_size = Size{kMainMinimumWidth, kMainMinimumHeight},
  };
  GtkWindow* window = build_browser_window(app, options);
  gtk_window_present(window);
  return true;
}

}  // namespace vexo
