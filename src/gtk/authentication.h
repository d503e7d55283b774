#pragma once

// HTTP logins as in a browser: a server (or proxy) answering 401 (407) with WWW-Authenticate gets a
// dialog of the client, titled with the product's name, naming the server ("O servidor
// 127.0.0.1:8080 pede usuário e senha.") and asking for "Usuário" and "Senha"; after a wrong login
// the dialog comes back saying "Usuário ou senha incorretos", the user name already typed in.
// "Cancelar" (or Escape) shows the server's own answer, as a browser does. The login lasts for the
// run. Client certificates are not offered: such a request goes on without one.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace vexo {

void attach_authentication(GtkApplication* app, WebKitWebView* view);

}  // namespace vexo
