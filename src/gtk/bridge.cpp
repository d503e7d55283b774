#include "gtk/bridge.h"

#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/commands.h"
#include "core/probe.h"
#include "gtk/bridge_scripts.h"
#include "gtk/gobject.h"
#include "gtk/probe_runner.h"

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
  PageCall(const PageCall&) = delete;
  PageCall& operator=(const PageCall&) = delete;
  ~PageCall() {
    if (reply_) reject("O aplicativo não respondeu ao comando.");
  }

  void resolve(const nlohmann::ordered_json& value) { send({{"ok", true}, {"valor", value}}); }
  void reject(const std::string& message) { send({{"ok", false}, {"erro", message}}); }

 private:
  void send(const nlohmann::ordered_json& answer) {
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
  run_probe(std::move(endereco), [call = std::move(call)](const ProbeOutcome& outcome) { answer_probe(*call, outcome); });
}

void dispatch(CommandTable commands, const std::shared_ptr<PageCall>& call, const std::string& name,
              const nlohmann::json& args) {
  const CommandDecision decision = commands(name, args);
  if (const auto* resolve = std::get_if<Resolve>(&decision)) {
    call->resolve(resolve->value);
  } else if (const auto* reject = std::get_if<Reject>(&decision)) {
    call->reject(reject->message);
  } else {
    start_probe(call, std::get<StartProbe>(decision).endereco);
  }
}

gboolean on_page_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                      gpointer table) {
  try {
    auto call = std::make_shared<PageCall>(reply, jsc_value_get_context(message));
    if (!jsc_value_is_string(message)) {
      call->reject("Pedido inválido.");
      return TRUE;
    }
    GCharPtr text(jsc_value_to_string(message));
    const nlohmann::json request = nlohmann::json::parse(text.get(), nullptr, false);
    if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
      call->reject("Pedido inválido.");
      return TRUE;
    }
    dispatch(*static_cast<const CommandTable*>(table), call, request["cmd"].get<std::string>(), request.value("args", nlohmann::json()));
  } catch (...) {
    // The call's owner answers it on the way out.
  }
  return TRUE;
}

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

void install_bridge(WebKitUserContentManager* content, CommandTable commands) {
  // The handler exists only in the isolated world: page scripts (remote ones included) never see it.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler, kBridgeWorld);
  const std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
  g_signal_connect_data(content, signal.c_str(), G_CALLBACK(on_page_call), new CommandTable(commands),
                        [](gpointer table, GClosure*) { delete static_cast<CommandTable*>(table); }, G_CONNECT_DEFAULT);
  add_script(content, bridge_world_script(), kBridgeWorld);
  add_script(content, bridge_page_script(), nullptr);
}

}  // namespace vexo
