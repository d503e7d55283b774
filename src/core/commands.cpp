/*
 * Turns a command name and its JSON arguments into a decision value, without touching network or
 * disk. decide_command picks a branch by name; the helpers check the arguments and return either a
 * Reject with the text to show or the data the bridge needs to act.
 */
#include "core/commands.h"

#include "build_info.h"

namespace vexo {
namespace {

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

CommandDecision probe_command(const nlohmann::json& args) {
  // The order of the tests matters: on a const JSON value, operator[] with a missing key is
  // undefined, so contains() has to come first.
  if (!args.is_object() || !args.contains("endereco") || !args["endereco"].is_string()) {
    return Reject{"O comando \"testar_servidor\" precisa do argumento \"endereco\" com um texto."};
  }
  return StartProbe{args["endereco"].get<std::string>()};
}

// A missing key and null both succeed and leave `out` empty. `out` may already be filled when an
// oversized text gives false, so the caller must discard it then.
bool read_saved_value(const nlohmann::json& args, const char* name, std::optional<std::string>& out) {
  if (!args.contains(name) || args[name].is_null()) return true;
  if (!args[name].is_string()) return false;
  out = args[name].get<std::string>();
  return out->size() <= kMaxSavedValueBytes;
}

CommandDecision save_command(const nlohmann::json& args) {
  SaveServers save;
  if (!args.is_object() || !read_saved_value(args, "servidores", save.values.servidores) ||
      !read_saved_value(args, "ultimo", save.values.ultimo)) {
    return Reject{"O comando \"guardar_servidores\" precisa dos argumentos \"servidores\" e \"ultimo\" com um "
                  "texto ou null."};
  }
  return save;
}

}  // namespace

CommandDecision decide_command(std::string_view name, const nlohmann::json& args) {
  if (name == "produto") return Resolve{build::kRole};
  if (name == "testar_servidor") return probe_command(args);
  if (name == "guardar_servidores") return save_command(args);
  return Reject{"Comando desconhecido: " + quoted(name) + "."};
}

std::string access_denied_message(std::string_view command) {
  return "Acesso negado: esta página não pode usar o comando " + quoted(command) + ".";
}

}  // namespace vexo
