#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace vexo {

// The new-window handler: answers a page's request for a new window ("create" on its web view).
// One secondary window per URL path: when the window for the request's path is open it is
// navigated to the requested URL and brought forward, and the answer is nullptr (the engine opens
// nothing); otherwise the answer is the untouched web view of a new secondary window, into which
// the engine loads the request as the requester's popup. Never a window of the engine's own.
GtkWidget* handle_new_window_request(GtkApplication* app, WebKitWebView* requester, WebKitNavigationAction* action);

}  // namespace vexo
