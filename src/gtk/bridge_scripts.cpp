/*
 * Holds the two JavaScript halves of the bridge as source text. The page half numbers a call,
 * keeps its promise in a map and sends the call as a "vexo-pedido" event; the isolated half checks
 * where it runs, posts the command to the host and sends the result back in a "vexo-resposta"
 * event. The number travels both ways, and it is what settles the right promise.
 */
#include "gtk/bridge_scripts.h"

#include <nlohmann/json.hpp>

#include "core/commands.h"
#include "core/local_origin.h"

namespace vexo {

// Arguments that JSON cannot express reject before the call enters the map, so no entry is left
// behind. An entry is deleted before its promise settles, so a second answer with the same number
// is ignored.
std::string_view bridge_page_script() {
  return R"JS((function () {
  "use strict";
  if (window.vexoDesktop) return;
  var next = 0;
  var pending = new Map();
  window.addEventListener("vexo-resposta", function (event) {
    var answer;
    try { answer = JSON.parse(event.detail); } catch (e) { return; }
    var call = answer && pending.get(answer.id);
    if (!call) return;
    pending.delete(answer.id);
    if (answer.ok) call.resolve(answer.valor); else call.reject(String(answer.erro));
  });
  function invoke(command, args) {
    return new Promise(function (resolve, reject) {
      var id = ++next;
      var detail;
      try {
        detail = JSON.stringify({ id: id, cmd: String(command), args: args === undefined ? null : args });
      } catch (e) {
        reject("Os argumentos do comando não podem ser enviados ao aplicativo.");
        return;
      }
      pending.set(id, { resolve: resolve, reject: reject });
      window.dispatchEvent(new CustomEvent("vexo-pedido", { detail: detail }));
    });
  }
  Object.defineProperty(window, "vexoDesktop", { value: Object.freeze({ invoke: invoke }) });
})();
)JS";
}

// The origin test runs here, in a world page scripts cannot reach: a remote document, or a frame,
// never gets a call through, whatever its scripts do.
std::string bridge_world_script() {
  // A JSON string is also a JavaScript literal, quotes and escapes included. "%s" stays in the
  // text until a call is refused; the script then fills in the command through a function, so that
  // a "$&" in its name is not read as a replacement pattern.
  const std::string denied = nlohmann::json(access_denied_message("%s")).dump();
  const std::string origin = nlohmann::json(std::string(kLocalOrigin)).dump();
  return "(function () {\n  \"use strict\";\n  var DENIED = " + denied + ", LOCAL_ORIGIN = " + origin + ";\n" + R"JS(
  var handler = window.webkit.messageHandlers.vexo;
  function answer(id, result) {
    result.id = id;
    window.dispatchEvent(new CustomEvent("vexo-resposta", { detail: JSON.stringify(result) }));
  }
  window.addEventListener("vexo-pedido", function (event) {
    var call;
    try { call = JSON.parse(event.detail); } catch (e) { return; }
    if (!call || typeof call.id !== "number") return;
    var command = String(call.cmd);
    if (location.origin !== LOCAL_ORIGIN || window !== window.top) {
      answer(call.id, { ok: false, erro: DENIED.replace("%s", function () { return command; }) });
      return;
    }
    handler.postMessage(JSON.stringify({ cmd: command, args: call.args })).then(function (text) {
      answer(call.id, JSON.parse(text));
    }, function () {
      answer(call.id, { ok: false, erro: "O aplicativo não respondeu ao comando \"" + command + "\"." });
    });
  });
})();
)JS";
}

}  // namespace vexo
