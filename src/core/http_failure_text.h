#pragma once

#include <cstddef>
#include <string>

#include <curl/curl.h>

namespace vexo {

// The Portuguese texts of the server probe, as the operator reads them: one-line descriptions of
// failed HTTP exchanges, and the sentences the start page shows.

// What is known about the exchange when libcurl gave up, beyond its result code.
struct CurlFailureContext {
  long os_errno = 0;             // CURLINFO_OS_ERRNO
  bool answer_pending = false;   // a request was sent and its response head had not been completed
  long timeout_ms = 0;           // the overall limit in force
  long max_redirects = 0;
};

// Never libcurl's own (English) text: codes without a wording of ours are named by their number.
std::string describe_curl_failure(CURLcode code, const CurlFailureContext& context);
std::string describe_time_limit(long timeout_ms);
std::string describe_body_too_large(std::size_t max_body_bytes);
std::string describe_head_too_large(std::size_t max_head_bytes);
std::string describe_invalid_utf8();
std::string describe_invalid_url();
std::string describe_malformed_answer();

// Whole sentences.
std::string no_answer_text(const std::string& description);  // "O servidor não respondeu (…)."
std::string error_status_text(long status);                  // a final status from 400 to 599
std::string not_a_server_text();
std::string too_many_probes_text();
std::string probe_failed_text();  // the probe could not even start

}  // namespace vexo
