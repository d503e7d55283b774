#include "core/http_get.h"

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <string_view>

#include "core/http_failure_text.h"
#include "core/utf8.h"

namespace vexo {
namespace {

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// Set once, when the process ends. Trivially destructible: exchanges still running on other threads may
// read it while static objects are being destroyed.
constinit std::atomic<bool> ending_all{false};

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower_ascii(text[i]) != lower_ascii(prefix[i])) return false;
  }
  return true;
}

// White space as libcurl skips it around header values: the six ASCII white-space characters.
bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
  return s;
}

// Follows one exchange through libcurl's callbacks, to tell a failure before the final response head from
// one while reading the body.
struct Exchange {
  explicit Exchange(const HttpGetLimits& l) : limits(l) {}

  const HttpGetLimits& limits;
  int requests_sent = 0;     // requests put on a connection, one per redirect step
  int heads_completed = 0;   // response heads read to their end, interim (1xx) ones not counted
  std::size_t head_bytes = 0;  // of every header line so far, trailers included
  bool head_too_large = false;
  long head_status = 0;      // of the head being read
  bool head_has_location = false;
  bool final_head = false;   // the head of the response whose body is the answer was accepted
  long error_status = 0;     // a final status from 400 to 599, which ends the exchange at its head
  bool body_too_large = false;
  std::string body;

  void on_head_line(std::string_view line) {
    if (line.starts_with("HTTP/")) {
      const std::size_t space = line.find(' ');
      head_status = 0;
      for (std::size_t i = space + 1; space != std::string_view::npos && i < line.size() && i < space + 4; ++i) {
        if (line[i] < '0' || line[i] > '9') break;
        head_status = head_status * 10 + (line[i] - '0');
      }
      head_has_location = false;
    } else if (starts_with_ignoring_case(line, "location:")) {
      // libcurl takes the first Location with a value, and follows it.
      head_has_location = head_has_location || !trim(line.substr(9)).empty();
    }
  }

  // False ends the exchange.
  bool count_head_bytes(std::size_t size) {
    if (size > kMaxHeadBytes - head_bytes) {
      head_too_large = true;
      return false;
    }
    head_bytes += size;
    return true;
  }

  // False ends the exchange.
  bool on_head_end() {
    if (head_status < 200) return true;
    ++heads_completed;
    // libcurl follows any 3xx whose Location has more than white space; the answer is the first response
    // it will not follow.
    if (head_status >= 300 && head_status < 400 && head_has_location) return true;
    final_head = true;
    if (head_status >= 400 && head_status <= 599) {
      error_status = head_status;
      return false;
    }
    return true;
  }

  // False ends the exchange.
  bool on_body(std::string_view bytes) {
    if (bytes.size() > limits.max_body_bytes - body.size()) {
      body_too_large = true;
      return false;
    }
    body.append(bytes);
    return true;
  }
};

extern "C" size_t on_header(char* data, size_t size, size_t count, void* user) noexcept {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  try {
    if (!exchange.count_head_bytes(line.size())) return 0;
    if (exchange.final_head) return line.size();  // trailers, after the answer's body
    if (line == "\r\n" || line == "\n") return exchange.on_head_end() ? line.size() : 0;
    exchange.on_head_line(line);
    return line.size();
  } catch (...) {
    return 0;
  }
}

extern "C" size_t on_write(char* data, size_t size, size_t count, void* user) noexcept {
  auto& exchange = *static_cast<Exchange*>(user);
  try {
    return exchange.on_body(std::string_view(data, size * count)) ? size * count : 0;
  } catch (...) {
    return 0;  // out of memory
  }
}

extern "C" int on_progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
  return ending_all.load(std::memory_order_relaxed) ? 1 : 0;
}

extern "C" int on_request(void* user, char*, char*, int, int) noexcept {
  ++static_cast<Exchange*>(user)->requests_sent;
  return CURL_PREREQFUNC_OK;
}

void configure(CURL* curl, const std::string& url, Exchange& exchange) {
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // several exchanges may run on threads at once
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, exchange.limits.max_redirects);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, exchange.limits.timeout_ms);
  // Servers are reached directly: a proxy from the environment would not know the studio's hosts.
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, on_request);
  curl_easy_setopt(curl, CURLOPT_PREREQDATA, &exchange);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
}

HttpFailure failure_of(CURL* curl, CURLcode code, const Exchange& exchange) {
  if (exchange.error_status != 0) return {HttpFailureStage::error_status, error_status_text(exchange.error_status)};
  const HttpFailureStage stage = exchange.final_head ? HttpFailureStage::read : HttpFailureStage::request;
  if (exchange.head_too_large) return {stage, describe_head_too_large(kMaxHeadBytes)};
  if (exchange.body_too_large) return {stage, describe_body_too_large(exchange.limits.max_body_bytes)};
  CurlFailureContext context;
  curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &context.os_errno);
  context.answer_pending = exchange.requests_sent > exchange.heads_completed;
  context.timeout_ms = exchange.limits.timeout_ms;
  context.max_redirects = exchange.limits.max_redirects;
  return {stage, describe_curl_failure(code, context)};
}

bool declares_text(CURL* curl) {
  const char* content_type = nullptr;
  curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &content_type);
  return content_type != nullptr && starts_with_ignoring_case(trim(content_type), "text/");
}

}  // namespace

HttpGetResult http_get_text(const std::string& url, const HttpGetLimits& limits) {
  // libcurl reads the URL as a C string: a NUL inside would make it ask another address.
  if (url.find('\0') != std::string::npos) return HttpFailure{HttpFailureStage::request, describe_invalid_url()};

  const CurlHandle curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return HttpFailure{HttpFailureStage::request, describe_curl_failure(CURLE_FAILED_INIT, {})};
  Exchange exchange(limits);
  configure(curl.get(), url, exchange);

  const CURLcode code = curl_easy_perform(curl.get());
  if (code != CURLE_OK) return failure_of(curl.get(), code, exchange);
  // libcurl takes a head cut off by the end of the connection as complete; it is not.
  if (!exchange.final_head) return HttpFailure{HttpFailureStage::request, describe_malformed_answer()};

  if (is_valid_utf8(exchange.body)) return HttpText{std::move(exchange.body)};
  if (declares_text(curl.get())) return HttpText{repair_utf8(exchange.body)};
  return HttpFailure{HttpFailureStage::read, describe_invalid_utf8()};
}

void end_all_http_exchanges() { ending_all.store(true, std::memory_order_relaxed); }

}  // namespace vexo
