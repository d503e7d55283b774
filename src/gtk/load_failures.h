#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "core/failure_screen.h"

namespace vexo {

// The client's own failure screen. When a window cannot load a server page (the server refuses
// or is away, the network or the name fails, the certificate is refused...) the window shows a
// Portuguese screen at the failed address instead of the engine's text, and tries again by itself
// with a growing pause, one small request per try, until the server answers; then it loads the
// failed address again. Tries stop when the window goes elsewhere or closes.
void watch_load_failures(GtkWindow* window, WebKitWebView* view);

// One of the screen's buttons, clicked by the operator (the URL policy found it). Nothing happens
// unless the view shows the failure screen the host rendered in it.
void run_failure_screen_command(WebKitWebView* view, FailureScreenCommand command);

// The variant for a page whose web process keeps dying: "A tela parou de funcionar", with no
// tries of its own.
void show_screen_stopped(WebKitWebView* view);

}  // namespace vexo
