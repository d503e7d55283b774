#include "gtk/authentication.h"

#include <string>

#include "core/dialog_texts.h"
#include "core/web_origin.h"
#include "gtk/dialog_window.h"
#include "gtk/engine.h"
#include "gtk/gobject.h"

namespace vexo {
namespace {

bool asks_for_password(WebKitAuthenticationScheme scheme) {
  switch (scheme) {
    case WEBKIT_AUTHENTICATION_SCHEME_DEFAULT:
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC:
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_DIGEST:
    case WEBKIT_AUTHENTICATION_SCHEME_HTML_FORM:
    case WEBKIT_AUTHENTICATION_SCHEME_NTLM:
    case WEBKIT_AUTHENTICATION_SCHEME_NEGOTIATE: return true;
    default: return false;  // certificates and their PINs, server trust
  }
}

std::string server_of(WebKitAuthenticationRequest* request) {
  WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request);
  const char* scheme = origin ? webkit_security_origin_get_protocol(origin) : nullptr;
  std::string label = server_label(scheme ? scheme : "http", webkit_authentication_request_get_host(request),
                                   static_cast<int>(webkit_authentication_request_get_port(request)));
  if (origin) webkit_security_origin_unref(origin);
  return label;
}

std::string proposed_user(WebKitAuthenticationRequest* request) {
  WebKitCredential* proposed = webkit_authentication_request_get_proposed_credential(request);
  if (!proposed) return "";
  const char* user = webkit_credential_get_username(proposed);
  std::string out = user ? user : "";
  webkit_credential_free(proposed);
  return out;
}

DialogSpec spec_for(WebKitAuthenticationRequest* request, std::string title) {
  return DialogSpec{
      .title = std::move(title),
      .message = dialog_texts::login_request(server_of(request), webkit_authentication_request_is_for_proxy(request)),
      .warning = webkit_authentication_request_is_retry(request) ? std::string(dialog_texts::kWrongLogin) : "",
      .fields = {{.label = std::string(dialog_texts::kUser), .text = proposed_user(request)},
                 {.label = std::string(dialog_texts::kPassword), .text = "", .secret = true}},
      .accept = std::string(dialog_texts::kLogIn),
      .cancel = std::string(dialog_texts::kCancel),
  };
}

void log_in(WebKitAuthenticationRequest* request, const DialogAnswer& answer) {
  if (!answer.accepted || answer.values.size() < 2) {
    webkit_authentication_request_cancel(request);
    return;
  }
  WebKitCredential* credential = webkit_credential_new(answer.values[0].c_str(), answer.values[1].c_str(),
                                                       WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
  webkit_authentication_request_authenticate(request, credential);
  webkit_credential_free(credential);
}

// The engine gave up on the request (the page was left, the load failed): its dialog goes.
void on_cancelled(WebKitAuthenticationRequest*, gpointer dialog) { withdraw_dialog(GTK_WINDOW(dialog)); }

gboolean on_authenticate(WebKitWebView* view, WebKitAuthenticationRequest* request, gpointer app) {
  GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view));
  if (!asks_for_password(webkit_authentication_request_get_scheme(request)) || !root || !GTK_IS_WINDOW(root)) {
    webkit_authentication_request_cancel(request);
    return TRUE;
  }
  try {
    const DialogSpec spec = spec_for(request, Engine::of(GTK_APPLICATION(app)).config().identity.product_name);
    auto held = GObjectPtr<WebKitAuthenticationRequest>::share(request);
    GtkWindow* dialog =
        show_dialog(GTK_WINDOW(root), spec, [held](const DialogAnswer& answer) { log_in(held.get(), answer); });
    g_signal_connect_object(request, "cancelled", G_CALLBACK(on_cancelled), dialog, G_CONNECT_DEFAULT);
  } catch (...) {
    webkit_authentication_request_cancel(request);
  }
  return TRUE;
}

}  // namespace

void attach_authentication(GtkApplication* app, WebKitWebView* view) {
  g_signal_connect_object(view, "authenticate", G_CALLBACK(on_authenticate), app, G_CONNECT_DEFAULT);
}

}  // namespace vexo
