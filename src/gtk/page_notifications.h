#pragma once

// Notifications of pages the operator allowed reach the desktop as the client's own notifications,
// with the page's title and text; clicking one brings its window forward and tells the page, and
// one the page withdraws goes from the desktop too. The engine's own delivery is not used: it asks
// the desktop's notification server while holding the main loop.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace vexo {

// Once per application: the action a click on a notification runs.
void install_page_notifications(GtkApplication* app);

// For each web view.
void attach_page_notifications(GtkApplication* app, WebKitWebView* view);

}  // namespace vexo
