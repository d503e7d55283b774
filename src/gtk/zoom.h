#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "core/zoom.h"

namespace vexo {

// Page zoom. Every page shows at the zoom remembered for its origin (core/origin_key.h): each
// server has its own and the start page its own, kept in the data folder across restarts, and a
// change applies at once to every window showing that origin. Ctrl+plus (or Ctrl+=), Ctrl+minus and
// Ctrl+0 change it when the page leaves those keys alone, as in a browser; Ctrl+wheel over the page
// changes it too.
void attach_zoom(GtkWindow* window, WebKitWebView* view);

// Changes the zoom of the page that `window` shows (the menu's zoom items).
void change_zoom(GtkWindow* window, ZoomChange change);

}  // namespace vexo
