/*
 * Hands the application's session and context, and later each web view, to the separate duties.
 */
#include "gtk/browser_duties.h"

#include "gtk/authentication.h"
#include "gtk/dialogs.h"
#include "gtk/downloads.h"
#include "gtk/engine.h"
#include "gtk/page_notifications.h"
#include "gtk/permissions.h"
#include "gtk/session.h"

namespace vexo {

// The permissions keep to the data folder of the same session that holds the cookies and
// downloads.
void install_browser_duties(GtkApplication* app) {
  const Engine& engine = Engine::of(app);
  keep_cookies(engine.session());
  install_downloads(app, engine.session());
  install_permissions(app, engine.context(), data_folder_of(engine.session()));
  install_page_notifications(app);
}

// Only the downloads need to know the opener; the other duties depend on the view alone.
void attach_browser_duties(GtkApplication* app, WebKitWebView* view, WebKitWebView* opener) {
  attach_downloads(view, opener);
  attach_permissions(app, view);
  attach_page_notifications(app, view);
  attach_script_dialogs(app, view);
  attach_authentication(app, view);
}

}  // namespace vexo
