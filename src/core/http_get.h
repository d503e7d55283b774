#pragma once

#include <cstddef>
#include <string>
#include <variant>

namespace vexo {

struct HttpGetLimits {
  long timeout_ms;             // for the whole exchange, redirects and body included
  long max_redirects;
  std::size_t max_body_bytes;
};

// Where an exchange failed: before a final response head was accepted, or while reading its body.
enum class HttpFailureStage { request, read };

struct HttpFailure {
  HttpFailureStage stage;
  std::string description;  // one line, Portuguese
};

// The body of the final response, decoded as UTF-8 text.
struct HttpText {
  std::string text;
};

using HttpGetResult = std::variant<HttpText, HttpFailure>;

// One plain-HTTP GET with a client of its own, following redirects. A final status from 400 to 599 fails
// the request. The body is decoded as UTF-8: under a declared "text/" media type ill-formed sequences
// become U+FFFD, otherwise they fail the read. Blocks; safe to call from several threads at once.
HttpGetResult http_get_text(const std::string& url, const HttpGetLimits& limits);

}  // namespace vexo
