// Window requests: the label can never name the main window or carry anything but a safe name, and the
// policy opens only network pages, or the local origin for the start page itself.
//
// Input: one selector byte, then the requested address. Selector % 3: 0 the start page asks, 1 a
// server's page asks, 2 the rest is "<requester>\n<requested>".
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "check.h"
#include "core/url_policy.h"
#include "core/window_label.h"

namespace {

using vexo::fuzz::check;

constexpr std::string_view kStartPage = "vexo://localhost/index.html";
constexpr std::string_view kServerPage = "http://127.0.0.1:8080/ingest";

bool is_ascii_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

void check_label(std::string_view label, std::string_view input) {
  check(label.starts_with('j'), "a label starts with \"j\"", input);
  for (const char c : label) check(is_ascii_alnum(c) || c == '-', "a label has only letters, digits and \"-\"", input);
  check(!label.substr(1).starts_with('-'), "no \"-\" right after the \"j\"", input);
  check(!label.ends_with('-'), "no \"-\" at the end of a label", input);
  check(label != "principal", "a label is never the main window's", input);
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// How a browser reads the front of an address: surrounding controls and spaces dropped, tabs and
// line breaks removed anywhere, the scheme in any case.
std::string as_a_browser_reads_it(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string out;
  for (const char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return lower(out);
}

bool has_forbidden_scheme(std::string_view text) {
  for (std::string_view scheme : {"javascript:", "file:", "data:", "blob:", "about:"}) {
    if (text.starts_with(scheme)) return true;
  }
  return false;
}

bool at_local_origin(std::string_view uri) {
  constexpr std::string_view kOrigin = "vexo://localhost";
  if (!uri.starts_with(kOrigin)) return false;
  const std::string_view rest = uri.substr(kOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

// "http://" or "https://" (any case) followed by an authority whose host is not empty.
bool is_network_address_with_host(std::string_view uri) {
  const std::string folded = lower(uri.substr(0, 8));
  if (folded.starts_with("http://")) {
    uri.remove_prefix(7);
  } else if (folded.starts_with("https://")) {
    uri.remove_prefix(8);
  } else {
    return false;
  }
  std::string_view host = uri.substr(0, uri.find_first_of("/?#"));
  if (const std::size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  if (host.starts_with('[')) {
    const std::size_t close = host.find(']');
    return close != std::string_view::npos && close > 1;
  }
  return !host.substr(0, host.rfind(':')).empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = vexo::fuzz::as_text(data, size);
  if (input.empty()) return 0;
  std::string_view requester;
  std::string_view requested = input.substr(1);
  switch (static_cast<unsigned char>(input.front()) % 3) {
    case 0:
      requester = kStartPage;
      break;
    case 1:
      requester = kServerPage;
      break;
    default: {
      const std::size_t newline = requested.find('\n');
      if (newline == std::string_view::npos) return 0;
      requester = requested.substr(0, newline);
      requested.remove_prefix(newline + 1);
    }
  }

  check_label(vexo::secondary_window_label(requested), input);

  const auto decision = vexo::decide_window_request(requested, requester);
  const auto* open = std::get_if<vexo::OpenInWindow>(&decision);
  if (!open) return 0;
  check_label(open->label, input);
  check(!has_forbidden_scheme(as_a_browser_reads_it(requested)), "javascript:, file:, data:, blob:, about: are refused",
        input);
  check(!has_forbidden_scheme(lower(open->uri)), "the host never loads javascript:, file:, data:, blob:, about:", input);
  if (!is_network_address_with_host(open->uri)) {
    check(at_local_origin(open->uri), "an accepted address is http(s) with a host, or the local origin", input);
    check(at_local_origin(requester), "only the start page opens the local origin", input);
  }
  // The window that shows the address is the one its own label names.
  check(open->label == vexo::secondary_window_label(open->uri), "the policy's label is the label of its address",
        input);
  return 0;
}
