#include "core/probe_answer.h"

#include <exception>
#include <utility>

namespace vexo {
namespace {

constexpr std::string_view kNotAServer = "Isso não é um servidor Vexo.";

// Deeper answers are refused rather than risking the stack of whoever later copies or writes the value.
constexpr int kMaxDepth = 256;

struct TooDeep : std::exception {};

nlohmann::ordered_json parse_whole(std::string_view text) {
  return nlohmann::ordered_json::parse(text, [](int depth, nlohmann::ordered_json::parse_event_t,
                                                nlohmann::ordered_json&) {
    if (depth > kMaxDepth) throw TooDeep{};
    return true;
  });
}

// The JSON reader would skip a leading byte-order mark, which is not white space around the value.
bool starts_with_byte_order_mark(std::string_view text) { return text.starts_with("\xEF\xBB\xBF"); }

}  // namespace

ProbeOutcome read_probe_answer(std::string base, std::string_view text) {
  if (starts_with_byte_order_mark(text)) return ProbeFailure{std::string(kNotAServer)};
  nlohmann::ordered_json answer;
  try {
    answer = parse_whole(text);
  } catch (const nlohmann::ordered_json::exception&) {
    return ProbeFailure{std::string(kNotAServer)};
  } catch (const TooDeep&) {
    return ProbeFailure{std::string(kNotAServer)};
  }
  if (!answer.is_object()) return ProbeFailure{std::string(kNotAServer)};
  const auto papel = answer.find("papel");
  if (papel == answer.end()) return ProbeFailure{std::string(kNotAServer)};

  nlohmann::ordered_json result = nlohmann::ordered_json::object();
  result["base"] = std::move(base);
  result["papel"] = std::move(*papel);
  return ProbeSuccess{std::move(result)};
}

}  // namespace vexo
