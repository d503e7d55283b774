#pragma once

#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/saved_servers.h"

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
// The start page's storage changed: the host keeps a copy of both values on the disk.
struct SaveServers {
  SavedServers values;
};
using CommandDecision = std::variant<Resolve, Reject, StartProbe, SaveServers>;

// The command table: `produto`, `testar_servidor` and `guardar_servidores`, matched exactly and
// case-sensitively.
// Every name gets an answer; unknown names are rejected with a text that names them.
CommandDecision decide_command(std::string_view name, const nlohmann::json& args);
using CommandTable = CommandDecision (*)(std::string_view name, const nlohmann::json& args);

// The text a page gets when it may not call host commands at all.
std::string access_denied_message(std::string_view command);

}  // namespace vexo
