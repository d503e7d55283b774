/*
 * Sends the notifications of web pages to the desktop through GApplication and carries clicks and
 * withdrawals between the two. A list stored on the application ties each desktop id to weak
 * references to its notification and view, so an entry may outlive both.
 * install_page_notifications makes that list and the click action, and has to run before an
 * attached view shows anything, because shown_of expects the list to be there.
 */
#include "gtk/page_notifications.h"

#include <deque>
#include <string>

#include "gtk/gobject.h"

namespace vexo {
namespace {

constexpr char kShownKey[] = "vexo-page-notifications";
constexpr char kClickedAction[] = "page-notification-clicked";
// The desktop keeps the newest notifications of the pages; older ones are withdrawn.
constexpr std::size_t kMaxShown = 50;

struct Shown {
  std::string id;  // the desktop's name for it
  GWeakPtr<WebKitNotification> notification;
  GWeakPtr<WebKitWebView> view;
};
using ShownList = std::deque<Shown>;

ShownList& shown_of(GtkApplication* app) {
  return *static_cast<ShownList*>(g_object_get_data(G_OBJECT(app), kShownKey));
}

// Derived from the engine's id alone, such as "pagina-7" for id 7, so on_closed can work out again
// which entry and which desktop notification belong to it.
std::string desktop_id(WebKitNotification* notification) {
  return "pagina-" + std::to_string(webkit_notification_get_id(notification));
}

void forget(GtkApplication* app, const std::string& id) {
  ShownList& shown = shown_of(app);
  std::erase_if(shown, [&](const Shown& entry) { return entry.id == id; });
}

// The page withdrew it, or left.
void on_closed(WebKitNotification* notification, gpointer app) {
  try {
    const std::string id = desktop_id(notification);
    g_application_withdraw_notification(G_APPLICATION(app), id.c_str());
    forget(GTK_APPLICATION(app), id);
  } catch (...) {
  }
}

void on_clicked(GSimpleAction*, GVariant* parameter, gpointer app) {
  const char* id = parameter ? g_variant_get_string(parameter, nullptr) : "";
  // An id no longer in the list matches nothing, and the click is then ignored.
  for (const Shown& entry : shown_of(GTK_APPLICATION(app))) {
    if (entry.id != id) continue;
    auto view = entry.view.lock();
    GtkRoot* root = view ? gtk_widget_get_root(GTK_WIDGET(view.get())) : nullptr;
    if (root && GTK_IS_WINDOW(root)) gtk_window_present(GTK_WINDOW(root));
    if (auto notification = entry.notification.lock()) webkit_notification_clicked(notification.get());
    return;
  }
}

void show_on_desktop(GtkApplication* app, WebKitWebView* view, WebKitNotification* notification) {
  const std::string id = desktop_id(notification);
  const char* title = webkit_notification_get_title(notification);
  const char* body = webkit_notification_get_body(notification);
  auto desktop = GObjectPtr<GNotification>::adopt(g_notification_new(title ? title : ""));
  if (body && *body) g_notification_set_body(desktop.get(), body);
  const std::string action = std::string("app.") + kClickedAction;
  // The id travels as the action's string target, which on_clicked gets back as its parameter; "s"
  // has to agree with the type the action is registered with.
  g_notification_set_default_action_and_target(desktop.get(), action.c_str(), "s", id.c_str());

  ShownList& shown = shown_of(app);
  // Dropping an entry with the same id first keeps a repeated notification from counting twice:
  // with 50 listed, this one among them, 49 remain and nothing else is withdrawn.
  forget(app, id);
  if (shown.size() >= kMaxShown) {
    g_application_withdraw_notification(G_APPLICATION(app), shown.front().id.c_str());
    shown.pop_front();
  }
  shown.push_back({id, GWeakPtr<WebKitNotification>(notification), GWeakPtr<WebKitWebView>(view)});
  g_signal_connect_object(notification, "closed", G_CALLBACK(on_closed), app, G_CONNECT_DEFAULT);
  g_application_send_notification(G_APPLICATION(app), id.c_str(), desktop.get());
}

gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification, gpointer app) {
  try {
    show_on_desktop(GTK_APPLICATION(app), view, notification);
  } catch (...) {
  }
  // Claims the notification even after a failure, so that the engine's own delivery does not run.
  return TRUE;
}

}  // namespace

void install_page_notifications(GtkApplication* app) {
  g_object_set_data_full(G_OBJECT(app), kShownKey, new ShownList(), delete_user_data<ShownList>);
  auto action = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(kClickedAction, G_VARIANT_TYPE_STRING));
  g_signal_connect_object(action.get(), "activate", G_CALLBACK(on_clicked), app, G_CONNECT_DEFAULT);
  g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action.get()));
}

void attach_page_notifications(GtkApplication* app, WebKitWebView* view) {
  g_signal_connect_object(view, "show-notification", G_CALLBACK(on_show_notification), app, G_CONNECT_DEFAULT);
}

}  // namespace vexo
