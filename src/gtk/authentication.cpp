/*
 * Answers the engine's login requests through a dialog on the window that holds the web view. A
 * request for a user name and password opens the dialog, whose answer arrives later in a callback
 * and becomes a credential for the session; other requests, and failures on the way, go on without
 * one. User names, but not passwords, are kept on the application object to fill in later dialogs.
 */
#include "gtk/authentication.h"

#include <deque>
#include <string>
#include <utility>

#include "core/dialog_texts.h"
#include "core/web_origin.h"
#include "gtk/dialog_window.h"
#include "gtk/engine.h"
#include "gtk/gobject.h"

namespace vexo {
namespace {

constexpr char kTypedUsersKey[] = "vexo-typed-users";

bool asks_for_password(WebKitAuthenticationScheme scheme) {
  switch (scheme) {
    case WEBKIT_AUTHENTICATION_SCHEME_DEFAULT:
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC:
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_DIGEST:
    case WEBKIT_AUTHENTICATION_SCHEME_HTML_FORM:
    case WEBKIT_AUTHENTICATION_SCHEME_NTLM:
    case WEBKIT_AUTHENTICATION_SCHEME_NEGOTIATE:
      return true;
    default:
      return false;  // certificates and their PINs, server trust
  }
}

std::string server_of(WebKitAuthenticationRequest* request) {
  WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request);
  const char* scheme = origin ? webkit_security_origin_get_protocol(origin) : nullptr;
  // With no origin to ask, the scheme counts as http, so port 80 is the one left out of the label.
  std::string label = server_label(scheme ? scheme : "http", webkit_authentication_request_get_host(request),
                                   static_cast<int>(webkit_authentication_request_get_port(request)));
  // `scheme` points into the origin, so the reference is released only once the label is built.
  if (origin) webkit_security_origin_unref(origin);
  return label;
}

// The user names typed in this run, per server and realm, so that the dialog after a wrong login
// (or the next one for that server) already holds the name: only the password is typed again.
using TypedUsers = std::deque<std::pair<std::string, std::string>>;  // newest last
constexpr std::size_t kMaxTypedUsers = 32;

std::string login_key(WebKitAuthenticationRequest* request) {
  const char* realm = webkit_authentication_request_get_realm(request);
  return server_of(request) + (webkit_authentication_request_is_for_proxy(request) ? " proxy " : " ") +
         (realm ? realm : "");
}

// The list is created on first use and belongs to the application object, which deletes it through
// the destroy callback. Every view of the application shares it.
TypedUsers& typed_users(GtkApplication* app) {
  auto* users = static_cast<TypedUsers*>(g_object_get_data(G_OBJECT(app), kTypedUsersKey));
  if (!users) {
    users = new TypedUsers();
    g_object_set_data_full(G_OBJECT(app), kTypedUsersKey, users, delete_user_data<TypedUsers>);
  }
  return *users;
}

void remember_user(GtkApplication* app, WebKitAuthenticationRequest* request, const std::string& user) {
  TypedUsers& users = typed_users(app);
  const std::string key = login_key(request);
  // Removing the old entry first keeps one entry per key and moves a repeated login to the newest
  // end, so the limit drops the login that was typed longest ago.
  std::erase_if(users, [&](const auto& entry) { return entry.first == key; });
  users.emplace_back(key, user);
  if (users.size() > kMaxTypedUsers) users.pop_front();
}

// The name the engine proposes wins; the remembered one serves only when that is missing or empty.
// The proposed credential is a copy owned here, freed once its name has been copied out.
std::string user_for(GtkApplication* app, WebKitAuthenticationRequest* request) {
  WebKitCredential* proposed = webkit_authentication_request_get_proposed_credential(request);
  const char* proposed_user = proposed ? webkit_credential_get_username(proposed) : nullptr;
  std::string user = proposed_user ? proposed_user : "";
  if (proposed) webkit_credential_free(proposed);
  if (!user.empty()) return user;
  const std::string key = login_key(request);
  for (const auto& [typed_key, typed_user] : typed_users(app)) {
    if (typed_key == key) user = typed_user;
  }
  return user;
}

DialogContent content_for(GtkApplication* app, WebKitAuthenticationRequest* request, std::string title) {
  return DialogContent{
      .title = std::move(title),
      .message = dialog_texts::login_request(server_of(request), webkit_authentication_request_is_for_proxy(request)),
      .warning = webkit_authentication_request_is_retry(request) ? std::string(dialog_texts::kWrongLogin) : "",
      .fields = {{.label = std::string(dialog_texts::kUser), .text = user_for(app, request)},
                 {.label = std::string(dialog_texts::kPassword), .text = "", .secret = true}},
      .accept = std::string(dialog_texts::kLogIn),
      .cancel = std::string(dialog_texts::kCancel),
  };
}

// Going on without a login, as a browser's "Cancelar" does: the page shows the server's own answer
// to a request without one (its 401 page) instead of stopping.
void go_on_without_login(WebKitAuthenticationRequest* request) {
  webkit_authentication_request_authenticate(request, nullptr);
}

void log_in(GtkApplication* app, WebKitAuthenticationRequest* request, const DialogAnswer& answer) {
  // The values follow the order of the fields in content_for: user name, then password. An
  // accepted answer with fewer than two values counts as a cancelled one, which keeps both indexes
  // below in range.
  if (!answer.accepted || answer.values.size() < 2) {
    go_on_without_login(request);
    return;
  }
  remember_user(app, request, answer.values[0]);
  WebKitCredential* credential = webkit_credential_new(answer.values[0].c_str(), answer.values[1].c_str(),
                                                       WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
  webkit_authentication_request_authenticate(request, credential);
  webkit_credential_free(credential);
}

// The engine gave up on the request (the page was left, the load failed): its dialog goes.
void on_cancelled(WebKitAuthenticationRequest*, gpointer dialog) { withdraw_dialog(GTK_WINDOW(dialog)); }

gboolean on_authenticate(WebKitWebView* view, WebKitAuthenticationRequest* request, gpointer app) {
  GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view));
  // The dialog needs a parent window, and a view that is not placed in one has no window as its
  // root.
  if (!asks_for_password(webkit_authentication_request_get_scheme(request)) || !root || !GTK_IS_WINDOW(root)) {
    go_on_without_login(request);
    return TRUE;
  }
  try {
    GtkApplication* application = GTK_APPLICATION(app);
    const DialogContent content = content_for(application, request, Engine::of(application).config().identity.product_name);
    // This handler returns before the operator answers, so the callback holds its own reference to
    // keep the request alive until then.
    auto held = GObjectPtr<WebKitAuthenticationRequest>::share(request);
    GtkWindow* dialog = show_dialog(GTK_WINDOW(root), content, [application, held](const DialogAnswer& answer) {
      log_in(application, held.get(), answer);
    });
    // Connecting through the dialog object removes the handler when the dialog is destroyed, so a
    // late "cancelled" cannot reach a dead window.
    g_signal_connect_object(request, "cancelled", G_CALLBACK(on_cancelled), dialog, G_CONNECT_DEFAULT);
  } catch (...) {
    // An exception must not travel into the C code that emitted the signal.
    go_on_without_login(request);
  }
  // TRUE claims the request, so WebKit does not show its own login dialog.
  return TRUE;
}

}  // namespace

void attach_authentication(GtkApplication* app, WebKitWebView* view) {
  g_signal_connect_object(view, "authenticate", G_CALLBACK(on_authenticate), app, G_CONNECT_DEFAULT);
}

}  // namespace vexo
