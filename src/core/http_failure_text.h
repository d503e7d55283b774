#pragma once

#include <cstddef>
#include <string>

#include <curl/curl.h>

namespace vexo {

// One-line Portuguese descriptions of failed HTTP exchanges, as the operator reads them.

// What is known about the exchange when libcurl gave up, beyond its result code.
struct CurlFailureContext {
  long os_errno = 0;             // CURLINFO_OS_ERRNO
  bool answer_pending = false;   // a request was sent and its response head had not been completed
  long timeout_ms = 0;           // the overall limit in force
  long max_redirects = 0;
};

std::string describe_curl_failure(CURLcode code, const CurlFailureContext& context);
std::string describe_error_status(long status);
std::string describe_body_too_large(std::size_t max_body_bytes);
std::string describe_invalid_utf8();
std::string describe_invalid_url();
std::string describe_malformed_answer();

}  // namespace vexo
