#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexo {

// The origin of a server's page (scheme, host, port), as permissions are remembered and as the
// operator is told who asks.
struct WebOrigin {
  std::string scheme;  // "http" or "https"
  std::string host;    // lower case; an IPv6 address without brackets
  int port = 0;        // always given: the scheme's default when the address names none

  // "http://127.0.0.1:8080", the scheme's default port left out: the key answers are remembered by.
  std::string serialised() const;
  // "127.0.0.1:8080" or "servidor" (default port): how the operator is told who asks.
  std::string label() const;
  bool operator==(const WebOrigin&) const = default;
};

// The origin of an http or https address with a host; nothing for any other address (the start
// page's local origin included).
std::optional<WebOrigin> web_origin_of(std::string_view uri);

// "127.0.0.1:8080", the scheme's default port (or port 0, "none given") left out.
std::string server_label(std::string_view scheme, std::string_view host, int port);

}  // namespace vexo
