// The role answer of a server: any text is judged without crashing, and an accepted answer becomes
// exactly {"base", "papel"} with the base as given.
//
// Input: "<base>\n<answer text>"; without a line break the whole input is the answer, for a fixed base.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "check.h"
#include "core/probe_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vexo::fuzz::check;
  const std::string_view input = vexo::fuzz::as_text(data, size);
  std::string_view base = "http://127.0.0.1:8080";
  std::string_view text = input;
  if (const std::size_t newline = input.find('\n'); newline != std::string_view::npos) {
    base = input.substr(0, newline);
    text = input.substr(newline + 1);
  }

  const vexo::ProbeOutcome outcome = vexo::read_probe_answer(std::string(base), text);
  const auto* success = std::get_if<vexo::ProbeSuccess>(&outcome);
  if (!success) {
    check(!std::get<vexo::ProbeFailure>(outcome).message.empty(), "a refusal has a text", input);
    return 0;
  }

  check(!text.starts_with("\xEF\xBB\xBF"), "an answer starting with a byte-order mark is refused", input);
  check(text.find('\0') == std::string_view::npos, "an answer containing a NUL byte is refused", input);

  const nlohmann::ordered_json& result = success->result;
  check(result.is_object() && result.size() == 2, "the result is an object with two members", input);
  auto member = result.begin();
  check(member.key() == "base" && member.value() == base, "the first member is the base as given", input);
  ++member;
  check(member.key() == "papel", "the second member is papel", input);
  // The page receives the result as JSON text: it must always be writable, and read back the same.
  // (Bases are plain ASCII; any other base is only carried.)
  if (std::all_of(base.begin(), base.end(), [](char c) { return c > 0 && c < 0x7F; })) {
    const std::string written = result.dump();
    check(nlohmann::ordered_json::parse(written) == result, "the result reads back as written", input);
  }
  return 0;
}
