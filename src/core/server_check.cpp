/*
 * Sends one libcurl request and reduces the outcome to yes or no; a transfer that fails for
 * whatever reason reads as no.
 */
#include "core/server_check.h"

#include <curl/curl.h>

#include <memory>

namespace vexo {

bool server_answers(const std::string& uri, long timeout_ms) {
  // c_str() would end at the NUL, and a shorter address would be checked.
  if (uri.find('\0') != std::string::npos) return false;
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return false;
  curl_easy_setopt(curl.get(), CURLOPT_URL, uri.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, timeout_ms);
  // Servers are reached directly, as the server probe reaches them.
  curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
  if (curl_easy_perform(curl.get()) != CURLE_OK) return false;
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // Statuses such as 404 or 503 count too; 0 means none was received.
  return status >= 100;
}

}  // namespace vexo
