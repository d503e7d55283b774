#include "core/address.h"

#include <array>

namespace vexo {
namespace {

constexpr std::string_view kSchemeSeparator = "://";
constexpr std::string_view kDefaultSchemePrefix = "http://";
constexpr std::string_view kDefaultPortSuffix = ":8080";

// The characters with the Unicode White_Space property, in UTF-8. Matching their encoded bytes at the
// ends of the text is the same as judging code points: none of them starts with a continuation byte, so a
// match never splits another character.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t", "\n", "\v", "\f", "\r", " ",
    "\u0085", "\u00A0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A",
    "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
};

std::size_t white_space_prefix(std::string_view text) {
  for (std::string_view space : kWhiteSpace) {
    if (text.starts_with(space)) return space.size();
  }
  return 0;
}

std::size_t white_space_suffix(std::string_view text) {
  for (std::string_view space : kWhiteSpace) {
    if (text.ends_with(space)) return space.size();
  }
  return 0;
}

std::string_view trim_white_space(std::string_view text) {
  while (const std::size_t n = white_space_prefix(text)) text.remove_prefix(n);
  while (const std::size_t n = white_space_suffix(text)) text.remove_suffix(n);
  return text;
}

// The characters after the first "://" up to the next one, or to the end.
std::string_view second_piece(std::string_view text) {
  const std::size_t first = text.find(kSchemeSeparator);
  if (first == std::string_view::npos) return {};
  const std::string_view rest = text.substr(first + kSchemeSeparator.size());
  return rest.substr(0, rest.find(kSchemeSeparator));
}

}  // namespace

std::string normalizar_endereco(std::string_view endereco) {
  std::string_view text = trim_white_space(endereco);
  while (text.ends_with('/')) text.remove_suffix(1);

  std::string base;
  if (text.find(kSchemeSeparator) == std::string_view::npos) base = kDefaultSchemePrefix;
  base += text;

  if (second_piece(base).find(':') == std::string_view::npos) base += kDefaultPortSuffix;
  return base;
}

}  // namespace vexo
