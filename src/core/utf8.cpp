#include "core/utf8.h"

#include <cstddef>

namespace vexo {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct LeadRule {
  std::size_t length;  // 0: the byte cannot start a sequence
  unsigned char second_low, second_high;
};

// Overlong forms, surrogates and code points above U+10FFFF are excluded through the range of the
// second byte.
LeadRule rule_for(unsigned char lead) {
  if (lead < 0x80) return {1, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

bool continues(const LeadRule& rule, std::size_t index, unsigned char byte) {
  if (index == 1) return byte >= rule.second_low && byte <= rule.second_high;
  return (byte & 0xC0) == 0x80;
}

// Bytes at `pos` that form a well-formed sequence, or else the maximal prefix of one (at least one
// byte), so that each ill-formed subpart becomes exactly one U+FFFD.
std::size_t scan(std::string_view s, std::size_t pos, bool& well_formed) {
  const LeadRule rule = rule_for(static_cast<unsigned char>(s[pos]));
  std::size_t length = 1;
  while (length < rule.length && pos + length < s.size() &&
         continues(rule, length, static_cast<unsigned char>(s[pos + length])))
    ++length;
  well_formed = rule.length != 0 && length == rule.length;
  return length;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    bool well_formed = false;
    pos += scan(bytes, pos, well_formed);
    if (!well_formed) return false;
  }
  return true;
}

std::string repair_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    bool well_formed = false;
    const std::size_t length = scan(bytes, pos, well_formed);
    out.append(well_formed ? bytes.substr(pos, length) : kReplacement);
    pos += length;
  }
  return out;
}

}  // namespace vexo
