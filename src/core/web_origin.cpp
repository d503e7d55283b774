/*
 * Reduces an address to scheme, host and port and turns those back into text, so that addresses
 * written differently compare equal and print alike. One helper does the printing for origins and
 * for bare server labels.
 */
#include "core/web_origin.h"

#include "core/parsed_uri.h"

namespace vexo {
namespace {

int default_port(std::string_view scheme) { return scheme == "https" ? 443 : 80; }

std::string lower_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string host_and_port(std::string_view scheme, std::string_view host, int port) {
  // An IPv6 host holds colons itself, so brackets set it apart from the port: "::1" with 8080
  // gives "[::1]:8080".
  std::string out = host.find(':') != std::string_view::npos ? "[" + std::string(host) + "]" : std::string(host);
  if (port > 0 && port != default_port(scheme)) out += ":" + std::to_string(port);
  return out;
}

}  // namespace

std::string WebOrigin::serialised() const { return scheme + "://" + label(); }

std::string WebOrigin::label() const { return host_and_port(scheme, host, port); }

std::optional<WebOrigin> web_origin_of(std::string_view uri) {
  const auto parsed = ParsedUri::parse(uri);
  if (!parsed || parsed->host().empty()) return std::nullopt;
  WebOrigin origin{lower_case(parsed->scheme()), lower_case(parsed->host()), parsed->port()};
  if (origin.scheme != "http" && origin.scheme != "https") return std::nullopt;
  if (origin.port <= 0) origin.port = default_port(origin.scheme);
  return origin;
}

std::string server_label(std::string_view scheme, std::string_view host, int port) {
  return host_and_port(lower_case(scheme), lower_case(host), port);
}

}  // namespace vexo
