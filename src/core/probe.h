#pragma once

#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace vexo {

// The server answered its role: {"base": <normalised address>, "papel": <the answer's papel>}.
struct ProbeSuccess {
  nlohmann::ordered_json result;
};

// Operator-facing Portuguese text, shown by the start page as it is.
struct ProbeFailure {
  std::string message;
};

using ProbeOutcome = std::variant<ProbeSuccess, ProbeFailure>;

// Asks the server at `endereco` for its role with one HTTP exchange (3 s overall limit).
// Blocks for the whole exchange: call it off the main loop.
ProbeOutcome probe_server(std::string_view endereco);

// What a probe that ran out of time gives: "O servidor não respondeu (tempo limite de 3 s esgotado)."
std::string probe_time_limit_text();

}  // namespace vexo
