#pragma once

#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace vexo {

// What the host answers a page's command call with. Commands that need the network say so
// (StartProbe), and the bridge runs them off the main loop.
struct Resolve {
  nlohmann::ordered_json value;
};
struct Reject {
  std::string message;
};
struct StartProbe {
  std::string endereco;
};
using CommandDecision = std::variant<Resolve, Reject, StartProbe>;

// The command table: `produto` and `testar_servidor`, matched exactly and case-sensitively.
// Every name gets an answer; unknown names are rejected with a text that names them.
CommandDecision decide_command(std::string_view name, const nlohmann::json& args);
using CommandTable = CommandDecision (*)(std::string_view name, const nlohmann::json& args);

// The text a page gets when it may not call host commands at all.
std::string access_denied_message(std::string_view command);

}  // namespace vexo
