#pragma once

// The browser's duties for the servers' pages, each in its own file: logins that last (session),
// downloads kept and shown (downloads), permission requests asked (permissions), allowed
// notifications shown (page_notifications), script dialogs (dialogs) and HTTP logins
// (authentication). Wired here so that the window code has one call each.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace vexo {

// Once, when the application starts, before any window.
void install_browser_duties(GtkApplication* app);

// For every web view, as its window is built; `opener` is the view whose page asked for the window.
void attach_browser_duties(GtkApplication* app, WebKitWebView* view, WebKitWebView* opener);

}  // namespace vexo
