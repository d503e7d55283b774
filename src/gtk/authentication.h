#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace vexo {

// HTTP logins as in a browser: a server (or proxy) answering 401 (407) with WWW-Authenticate gets a
// dialog of the client, titled with the product's name, naming the server ("O servidor
// 127.0.0.1:8080 pede usuário e senha.") and asking for "Usuário" and "Senha"; after a wrong login
// the dialog comes back saying "Usuário ou senha incorretos". The login lasts for the run. Client
// certificates are not offered: such a request is refused.
void attach_authentication(GtkApplication* app, WebKitWebView* view);

}  // namespace vexo
