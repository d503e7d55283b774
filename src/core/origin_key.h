#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexo {

// The name under which the client remembers something of an origin (its page zoom), usable as a
// file name: scheme, host and port of `uri` joined by "_", the port a scheme's default when it has
// one ("http_127.0.0.1_8080", "http_studio.local_80", "vexo_localhost"). Scheme and host are
// lower-cased and every byte other than a letter, digit, "." or "-" written as %XX, so two origins
// never share a name. Nothing for addresses without a host (about:, data:, file:), that do not parse, or whose
// name would be over 200 bytes.
std::optional<std::string> origin_key(std::string_view uri);

}  // namespace vexo
