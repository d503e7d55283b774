#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace vexo {

// A window of the client shows the start page's background from the moment it is on the screen
// until its page paints, instead of flashes of black, of the theme's window colour and of the
// engine's white: the X window's own background (what the X server shows before GTK has drawn),
// the web view's widget background (what GTK draws before the engine has a frame) and the web
// view's page background (what the engine draws before the page has painted).
void paint_before_page(GtkWindow* window, WebKitWebView* view);

}  // namespace vexo
