#pragma once

// Script dialogs as in a browser: alert, confirm and prompt show the page's message in a dialog of
// the client, titled with the product's name, with "OK" and "Cancelar" (a prompt keeps its default
// text); leaving a page that asks first ("beforeunload") asks "Sair desta página?" with "Sair da
// página" and "Cancelar". Escape cancels; the page waits until the operator answers.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace vexo {

void attach_script_dialogs(GtkApplication* app, WebKitWebView* view);

}  // namespace vexo
