// Address normalisation and the server-base reader: a base the client accepts is stable (saved servers
// are compared by it) and is exactly what gets probed; a refusal is always an operator sentence.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "check.h"
#include "core/address.h"
#include "core/server_base.h"

namespace {

using vexo::fuzz::check;

constexpr std::string_view kRefusalStart = "Endereço inválido: ";

// `normalised`: the base came out of normalizar_endereco, as every base the client stores or probes does.
void check_reading(std::string_view base, bool normalised, std::string_view input) {
  const auto parsed = vexo::parse_server_base(base);
  if (const auto* refused = std::get_if<vexo::InvalidAddress>(&parsed)) {
    check(refused->message.starts_with(kRefusalStart), "a refusal starts with \"Endereço inválido: \"", input);
    check(refused->message.size() > kRefusalStart.size(), "a refusal says why", input);
    return;
  }
  const vexo::ServerBase& accepted = std::get<vexo::ServerBase>(parsed);
  check(accepted.text() == base, "an accepted base is kept as written", input);
  if (normalised) {
    check(vexo::normalizar_endereco(accepted.text()) == accepted.text(),
          "normalising an accepted base again changes nothing", input);
  }
  check(accepted.role_query_url() == std::string(base) + "/api/papel", "the role query is the base + /api/papel",
        input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view typed = vexo::fuzz::as_text(data, size);
  // What the operator typed, as the probe reads it; and the raw text, for the reader alone.
  check_reading(vexo::normalizar_endereco(typed), true, typed);
  check_reading(typed, false, typed);
  return 0;
}
