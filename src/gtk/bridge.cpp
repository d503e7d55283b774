/*
 * Takes commands that the local page sends as JSON text and answers them with JSON text. A message
 * is checked for its shape and for the page behind it; then the command table decides whether to
 * answer at once or to start a probe or a save whose callback answers later. A shared PageCall
 * carries the pending reply along these paths, and its destructor answers if none of them did.
 */
#include "gtk/bridge.h"

#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/commands.h"
#include "core/local_origin.h"
#include "core/probe.h"
#include "gtk/bridge_scripts.h"
#include "gtk/gobject.h"
#include "gtk/page_address.h"
#include "gtk/probe_runner.h"
#include "gtk/saved_servers_copy.h"
#include "gtk/windows.h"

namespace vexo {
namespace {

struct ReplyUnref {
  void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
};

// The pending answer to one page call. It is answered exactly once: by resolve or reject, or, if
// neither happened, when the last owner lets go of it.
class PageCall {
 public:
  PageCall(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(GObjectPtr<JSCContext>::share(context)) {}
  // A copy would hold the same reply a second time and could answer it again.
  PageCall(const PageCall&) = delete;
  PageCall& operator=(const PageCall&) = delete;
  // The reply is still set here only when nothing was sent, for instance because a callback was
  // dropped without being run or dispatch threw.
  ~PageCall() {
    if (reply_) reject("O aplicativo não respondeu ao comando.");
  }

  void resolve(const nlohmann::ordered_json& value) { send({{"ok", true}, {"valor", value}}); }
  void reject(const std::string& message) { send({{"ok", false}, {"erro", message}}); }

 private:
  // The replace handler turns invalid UTF-8 into U+FFFD where the default would throw; a throw on
  // the way out of the destructor would end the program.
  void send(const nlohmann::ordered_json& answer) {
    // The first answer resets `reply_`, so a later one stops here without effect.
    if (!reply_) return;
    // The isolated world parses this text and hands the page a plain value or a plain string.
    const std::string text = answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    auto value = GObjectPtr<JSCValue>::adopt(jsc_value_new_string(context_.get(), text.c_str()));
    webkit_script_message_reply_return_value(reply_.get(), value.get());
    reply_.reset();
  }

  std::unique_ptr<WebKitScriptMessageReply, ReplyUnref> reply_;
  GObjectPtr<JSCContext> context_;
};

void answer_probe(PageCall& call, const ProbeOutcome& outcome) {
  if (const auto* success = std::get_if<ProbeSuccess>(&outcome)) {
    call.resolve(success->result);
  } else {
    call.reject(std::get<ProbeFailure>(outcome).message);
  }
}

void start_probe(std::shared_ptr<PageCall> call, std::string endereco) {
  // The callback owns a share of the call, which keeps the reply pending after on_page_call has
  // returned.
  run_probe(std::move(endereco), [call = std::move(call)](const ProbeOutcome& outcome) { answer_probe(*call, outcome); });
}

void start_saving(GtkApplication* app, std::shared_ptr<PageCall> call, SavedServers values) {
  SavedServersCopy::of(app).save(app, std::move(values), [call = std::move(call)](const std::optional<std::string>& failure) {
    if (failure) {
      call->reject(*failure);
    } else {
      // A save has no result to hand back: the page's side receives {"ok":true,"valor":null}.
      call->resolve(nullptr);
    }
  });
}

struct BridgeData {
  CommandTable commands;
  GtkApplication* app;  // outlives every web view and so every call
};

// Immediate decisions are answered before this returns; probes and saves are only started. The
// last branch takes SaveServers for granted: another alternative in CommandDecision needs its own
// branch, or std::get throws and the page gets the destructor's refusal.
void dispatch(const BridgeData& bridge, const std::shared_ptr<PageCall>& call, const std::string& name,
              const nlohmann::json& args) {
  CommandDecision decision = bridge.commands(name, args);
  if (const auto* resolve = std::get_if<Resolve>(&decision)) {
    call->resolve(resolve->value);
  } else if (const auto* reject = std::get_if<Reject>(&decision)) {
    call->reject(reject->message);
  } else if (auto* probe = std::get_if<StartProbe>(&decision)) {
    start_probe(call, std::move(probe->endereco));
  } else {
    start_saving(bridge.app, call, std::move(std::get<SaveServers>(decision).values));
  }
}

// The signal names only the content manager, so the view is found by comparing managers window by
// window. The first match wins, which identifies the asking page only as long as views do not
// share a manager.
WebKitWebView* view_with_content(GtkApplication* app, WebKitUserContentManager* content) {
  for (GList* item = gtk_application_get_windows(app); item; item = item->next) {
    WebKitWebView* view = web_view_of(GTK_WINDOW(item->data));
    if (view && webkit_web_view_get_user_content_manager(view) == content) return view;
  }
  return nullptr;
}

// The isolated world already refuses other pages, but it runs in the web process. The host answers
// only a view that has committed to a document of the local origin, whatever that process says.
bool sent_by_local_page(GtkApplication* app, WebKitUserContentManager* content) {
  WebKitWebView* view = view_with_content(app, content);
  // No view found means refusal, the same as a foreign page.
  return view && is_local_origin_url(committed_address(view));
}

gboolean on_page_call(WebKitUserContentManager* content, JSCValue* message, WebKitScriptMessageReply* reply,
                      gpointer data) {
  const auto& bridge = *static_cast<const BridgeData*>(data);
  try {
    auto call = std::make_shared<PageCall>(reply, jsc_value_get_context(message));
    if (!jsc_value_is_string(message)) {
      call->reject("Pedido inválido.");
      return TRUE;
    }
    GCharPtr text(jsc_value_to_string(message));
    // With exceptions off, malformed text gives a discarded value, which fails the is_object()
    // test below like any other wrong shape.
    const nlohmann::json request = nlohmann::json::parse(text.get(), nullptr, false);
    if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
      call->reject("Pedido inválido.");
      return TRUE;
    }
    const std::string name = request["cmd"].get<std::string>();
    // The name is read before this check only because the refusal message takes it; no command
    // runs until the check has passed.
    if (!sent_by_local_page(bridge.app, content)) {
      call->reject(access_denied_message(name));
      return TRUE;
    }
    // A request without "args" reaches the command table with null arguments.
    dispatch(bridge, call, name, request.value("args", nlohmann::json()));
  } catch (...) {
    // The call's owner answers it on the way out.
  }
  // TRUE tells WebKit that the reply is taken care of, now or later through the reference PageCall
  // holds.
  return TRUE;
}

// A null `world` puts the script in the page's own world. Either way it runs in all frames at
// document start, before the page's own scripts.
void add_script(WebKitUserContentManager* content, std::string_view source, const char* world) {
  const std::string text(source);
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
            : webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace

void install_bridge(GtkApplication* app, WebKitUserContentManager* content, CommandTable commands) {
  // The handler exists only in the isolated world: page scripts (remote ones included) never see it.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler, kBridgeWorld);
  // The handler's name as signal detail limits on_page_call to messages sent through that handler.
  const std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
  // The closure owns the BridgeData and deletes it when the handler is disconnected, at the latest
  // with the content manager.
  g_signal_connect_data(content, signal.c_str(), G_CALLBACK(on_page_call), new BridgeData{commands, app},
                        [](gpointer data, GClosure*) { delete static_cast<BridgeData*>(data); }, G_CONNECT_DEFAULT);
  add_script(content, bridge_world_script(), kBridgeWorld);
  add_script(content, bridge_page_script(), nullptr);
}

}  // namespace vexo
