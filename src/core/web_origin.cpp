#include "core/web_origin.h"

#include <glib.h>

#include <memory>

namespace vexo {
namespace {

using UriPtr = std::unique_ptr<GUri, decltype(&g_uri_unref)>;

int default_port(std::string_view scheme) { return scheme == "https" ? 443 : 80; }

std::string lower_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string host_and_port(std::string_view scheme, std::string_view host, int port) {
  std::string out = host.find(':') != std::string_view::npos ? "[" + std::string(host) + "]" : std::string(host);
  if (port > 0 && port != default_port(scheme)) out += ":" + std::to_string(port);
  return out;
}

}  // namespace

std::string WebOrigin::serialised() const { return scheme + "://" + label(); }

std::string WebOrigin::label() const { return host_and_port(scheme, host, port); }

std::optional<WebOrigin> web_origin_of(std::string_view uri) {
  if (uri.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string text(uri);
  UriPtr parsed(g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr), g_uri_unref);
  if (!parsed) return std::nullopt;
  const char* scheme = g_uri_get_scheme(parsed.get());
  const char* host = g_uri_get_host(parsed.get());
  if (!scheme || !host || !*host) return std::nullopt;
  WebOrigin origin{lower_case(scheme), lower_case(host), g_uri_get_port(parsed.get())};
  if (origin.scheme != "http" && origin.scheme != "https") return std::nullopt;
  if (origin.port <= 0) origin.port = default_port(origin.scheme);
  return origin;
}

std::string server_label(std::string_view scheme, std::string_view host, int port) {
  return host_and_port(lower_case(scheme), lower_case(host), port);
}

}  // namespace vexo
