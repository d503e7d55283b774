#include "core/probe.h"

#include "core/address.h"
#include "core/http_get.h"
#include "core/probe_answer.h"

namespace vexo {
namespace {

constexpr HttpGetLimits kProbeLimits{
    .timeout_ms = 3000,
    .max_redirects = 10,
    .max_body_bytes = 10485760,
};

constexpr std::string_view kRolePath = "/api/papel";

std::string no_answer(const std::string& description) { return "O servidor não respondeu (" + description + ")."; }

}  // namespace

ProbeOutcome probe_server(std::string_view endereco) {
  const HttpGetResult fetched = http_get_text(normalizar_endereco(endereco) + std::string(kRolePath), kProbeLimits);
  if (const auto* failure = std::get_if<HttpFailure>(&fetched)) {
    if (failure->stage == HttpFailureStage::request) return ProbeFailure{no_answer(failure->description)};
    return ProbeFailure{failure->description};
  }
  return read_probe_answer(normalizar_endereco(endereco), std::get<HttpText>(fetched).text);
}

}  // namespace vexo
