#include "core/commands.h"

#include "build_info.h"

namespace vexo {
namespace {

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

CommandDecision probe_command(const nlohmann::json& args) {
  if (!args.is_object() || !args.contains("endereco") || !args["endereco"].is_string()) {
    return Reject{"O comando \"testar_servidor\" precisa do argumento \"endereco\" com um texto."};
  }
  return StartProbe{args["endereco"].get<std::string>()};
}

}  // namespace

CommandDecision decide_command(std::string_view name, const nlohmann::json& args) {
  if (name == "produto") return Resolve{build::kRole};
  if (name == "testar_servidor") return probe_command(args);
  return Reject{"Comando desconhecido: " + quoted(name) + "."};
}

std::string access_denied_message(std::string_view command) {
  return "Acesso negado: esta página não pode usar o comando " + quoted(command) + ".";
}

}  // namespace vexo
