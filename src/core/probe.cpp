/*
 * Asks a server for its role: normalises and parses the address, makes one limited HTTP request,
 * then reads the answer. Each step's failure ends the probe with a message for the operator.
 */
#include "core/probe.h"

#include "core/address.h"
#include "core/http_failure_text.h"
#include "core/http_get.h"
#include "core/probe_answer.h"
#include "core/server_base.h"

namespace vexo {
namespace {

constexpr HttpGetLimits kProbeLimits{
    .timeout_ms = 3000,
    .max_redirects = 10,
    .max_body_bytes = 10485760,
};

}  // namespace

ProbeOutcome probe_server(std::string_view endereco) {
  // The base is read once; the request goes to exactly the address the window will open.
  const auto parsed = parse_server_base(normalizar_endereco(endereco));
  if (const auto* invalid = std::get_if<InvalidAddress>(&parsed)) return ProbeFailure{invalid->message};
  const ServerBase& base = std::get<ServerBase>(parsed);
  const HttpGetResult fetched = http_get_text(base.role_query_url(), kProbeLimits);
  if (const auto* failure = std::get_if<HttpFailure>(&fetched)) {
    // Only a failure in the request stage is worded as no answer; other stages show their
    // description as it is.
    if (failure->stage == HttpFailureStage::request) return ProbeFailure{no_answer_text(failure->description)};
    return ProbeFailure{failure->description};
  }
  return read_probe_answer(base.text(), std::get<HttpText>(fetched).text);
}

// Uses the probe's own limit, so the text follows any change to timeout_ms.
std::string probe_time_limit_text() { return no_answer_text(describe_time_limit(kProbeLimits.timeout_ms)); }

}  // namespace vexo
