#pragma once

#include <string>

namespace vexo {

// Whether the server of `uri` (http or https) answers a HEAD request for it with any HTTP status:
// one small request that tells a server that is back from one that is still away. TLS
// certificates are verified as the engine verifies them, against the system's authorities.
// Redirects are not followed. Blocks for at most `timeout_ms`; safe to call from several threads.
bool server_answers(const std::string& uri, long timeout_ms);

}  // namespace vexo
