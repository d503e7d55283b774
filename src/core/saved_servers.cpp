#include "core/saved_servers.h"

#include <nlohmann/json.hpp>

#include "core/local_origin.h"

namespace vexo {
namespace {

constexpr std::string_view kFormatKey = "formato";
constexpr int kFormat = 1;

nlohmann::ordered_json value_or_null(const std::optional<std::string>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

bool read_value(const nlohmann::json& object, std::string_view key, std::optional<std::string>& out) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return true;
  if (!found->is_string()) return false;
  out = found->get<std::string>();
  return true;
}

}  // namespace

SavedServers merge_saved_servers(const std::optional<SavedServers>& copy, const SavedServers& page) {
  SavedServers merged = page;
  if (copy) {
    if (!merged.servidores) merged.servidores = copy->servidores;
    if (!merged.ultimo) merged.ultimo = copy->ultimo;
  }
  return merged;
}

std::string serialise_saved_servers(const SavedServers& saved) {
  nlohmann::ordered_json object;
  object[std::string(kFormatKey)] = kFormat;
  object[std::string(kServersKey)] = value_or_null(saved.servidores);
  object[std::string(kLastServerKey)] = value_or_null(saved.ultimo);
  // A damaged value (invalid UTF-8 from a hand edit) must not stop the copy from being written.
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<SavedServers> parse_saved_servers(std::string_view text) {
  const nlohmann::json object = nlohmann::json::parse(text, nullptr, false);
  if (!object.is_object() || object.value(std::string(kFormatKey), 0) != kFormat) return std::nullopt;
  SavedServers saved;
  if (!read_value(object, kServersKey, saved.servidores) || !read_value(object, kLastServerKey, saved.ultimo)) {
    return std::nullopt;
  }
  return saved;
}

std::string restore_script(const std::optional<SavedServers>& copy) {
  if (!copy) return "";
  nlohmann::ordered_json values;
  values[std::string(kServersKey)] = value_or_null(copy->servidores);
  values[std::string(kLastServerKey)] = value_or_null(copy->ultimo);
  const std::string origin = nlohmann::json(std::string(kLocalOrigin)).dump();
  // Only keys the copy holds are written; nothing is ever removed from the page's storage. The copy
  // also stays on the document (shared with the page's world), for when the engine refuses to keep
  // the storage at all, as on a full disk.
  return "(function () {\n  \"use strict\";\n  if (location.origin !== " + origin +
         " || window !== window.top) return;\n  var COPIA = " +
         values.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + ";\n" + R"JS(
  document.documentElement.setAttribute("data-vexo-copia", JSON.stringify(COPIA));
  try {
    Object.keys(COPIA).forEach(function (chave) {
      var valor = COPIA[chave];
      if (typeof valor === "string" && localStorage.getItem(chave) !== valor) localStorage.setItem(chave, valor);
    });
  } catch (e) {
    // Storage the engine refuses stays as it is; the page falls back on the copy on the document.
  }
})();
)JS";
}

}  // namespace vexo
