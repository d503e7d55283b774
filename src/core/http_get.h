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

// Every header line of every response of an exchange (interim ones, redirects and trailers included)
// counts against this, together: libcurl keeps all of them.
inline constexpr std::size_t kMaxHeadBytes = 256 * 1024;

// Where an exchange failed: before a final response head was accepted, at a final head whose status is
// an error (400 to 599), or while reading the body.
enum class HttpFailureStage { request, error_status, read };

struct HttpFailure {
  HttpFailureStage stage;
  std::string description;  // one line, Portuguese; at error_status the whole sentence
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

// Makes every exchange, running or yet to start, end as soon as libcurl next reports progress (at least
// once a second). For the end of the process; there is no way back.
void end_all_http_exchanges();

}  // namespace vexo
