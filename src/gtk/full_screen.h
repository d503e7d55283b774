#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace vexo {

// The window's full screen. F11 and "Exibir › Tela cheia" switch it through the window's action
// "tela-cheia", whose on/off state the menu shows; Escape stays the page's, as in a browser. A page
// element that asks for full screen (a video) fills the screen too, and Escape, which the engine
// takes then, ends it. The menu bar is hidden whenever the window fills the screen.
void attach_full_screen(GtkWindow* window, GtkWidget* menu_bar, WebKitWebView* view);

}  // namespace vexo
