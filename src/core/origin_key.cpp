#include "core/origin_key.h"

#include "core/parsed_uri.h"

namespace vexo {
namespace {

constexpr std::size_t kMaxKeyLength = 200;

int default_port(std::string_view scheme) {
  if (scheme == "http") return 80;
  if (scheme == "https") return 443;
  return -1;
}

void append_encoded(std::string& out, std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char raw : text) {
    char c = raw;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-') {
      out += c;
    } else {
      // Taken as unsigned so that bytes above 0x7F index kHex correctly. "_" becomes %5F, which
      // keeps it distinct from the separator.
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
}

}  // namespace

std::optional<std::string> origin_key(std::string_view uri) {
  const auto parsed = ParsedUri::parse(uri, /*decode=*/true);
  if (!parsed || parsed->scheme().empty() || parsed->host().empty()) return std::nullopt;

  std::string key;
  append_encoded(key, parsed->scheme());
  const std::string lowered_scheme = key;
  key += '_';
  append_encoded(key, parsed->host());
  // A port of 0 or -1 counts as none written.
  const int port = parsed->port() > 0 ? parsed->port() : default_port(lowered_scheme);
  if (port > 0) key += "_" + std::to_string(port);
  if (key.size() > kMaxKeyLength) return std::nullopt;
  return key;
}

}  // namespace vexo
