#include "core/window_label.h"

namespace vexo {
namespace {

bool is_ascii_alnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool is_scheme_char(char c) {
  return is_ascii_alnum(c) || c == '+' || c == '-' || c == '.';
}

// Length of "scheme:" at the start of `url`, or 0 when there is none (a bare path).
std::size_t scheme_length(std::string_view url) {
  if (url.empty() || !is_ascii_alnum(url.front()) || (url.front() >= '0' && url.front() <= '9')) {
    return 0;
  }
  for (std::size_t i = 1; i < url.size(); ++i) {
    if (url[i] == ':') return i + 1;
    if (!is_scheme_char(url[i])) return 0;
  }
  return 0;
}

// The part of `url` from the start of its path up to its query, its fragment or its end.
std::string_view url_path(std::string_view url) {
  std::string_view rest = url.substr(scheme_length(url));
  if (rest.starts_with("//")) {
    // The authority (user, host, port) runs up to the path, query or fragment.
    const std::size_t path_start = rest.find_first_of("/?#", 2);
    rest = path_start == std::string_view::npos ? std::string_view{} : rest.substr(path_start);
  }
  return rest.substr(0, rest.find_first_of("?#"));
}

bool is_utf8_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
}

}  // namespace

std::string secondary_window_label(std::string_view url) { return secondary_window_label_for_path(url_path(url)); }

std::string secondary_window_label_for_path(std::string_view path) {
  std::string label = "j";
  for (const char c : path) {
    // A serialised URL is ASCII; should raw UTF-8 slip through, one character still gives one "-".
    if (is_utf8_continuation(c)) continue;
    label += is_ascii_alnum(c) ? c : '-';
  }
  const std::size_t first = label.find_first_not_of('-', 1);
  if (first == std::string::npos) return "j";
  label.erase(1, first - 1);
  label.erase(label.find_last_not_of('-') + 1);
  return label;
}

}  // namespace vexo
