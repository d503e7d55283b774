#include "core/origin_key.h"

#include <glib.h>

#include <memory>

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
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
}

}  // namespace

std::optional<std::string> origin_key(std::string_view uri) {
  const std::string text(uri);
  const std::unique_ptr<GUri, decltype(&g_uri_unref)> parsed(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr),
                                                             g_uri_unref);
  if (!parsed) return std::nullopt;
  const char* scheme = g_uri_get_scheme(parsed.get());
  const char* host = g_uri_get_host(parsed.get());
  if (!scheme || !host || !*host) return std::nullopt;

  std::string key;
  append_encoded(key, scheme);
  const std::string lowered_scheme = key;
  key += '_';
  append_encoded(key, host);
  const int port = g_uri_get_port(parsed.get()) > 0 ? g_uri_get_port(parsed.get()) : default_port(lowered_scheme);
  if (port > 0) key += "_" + std::to_string(port);
  if (key.size() > kMaxKeyLength) return std::nullopt;
  return key;
}

}  // namespace vexo
