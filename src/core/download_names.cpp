/*
 * Decides whether a server's answer becomes a download and works out the file name to save it
 * under. safe_file_name repairs the encoding, replaces forbidden characters, strips the ends and
 * finally limits the length; each step relies on the one before. numbered_name then varies the
 * finished name when it is already taken. Lengths are counted in bytes, but cuts fall between
 * characters.
 */
#include "core/download_names.h"

#include <algorithm>
#include <cstdint>

#include "core/utf8.h"

namespace vexo {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// Folds only the ASCII letters, so the result does not depend on the locale.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Expects the first byte of a sequence. A continuation byte would also be counted as the start of
// two, so callers must pass repaired text and advance by whole sequences.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// The code point of one well-formed UTF-8 sequence.
std::uint32_t code_point(std::string_view sequence) {
  // Goes through unsigned char because a signed char would extend its sign and spoil the bits
  // above the byte.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(sequence[i])); };
  switch (sequence.size()) {
    case 1:
      return byte(0);
    case 2:
      // "ç" is C3 A7: (03 << 6) | 27 gives E7, its code point.
      return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3:
      return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default:
      return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
  }
}

// Characters that must not reach a file name: separators, control characters (C0, DEL, C1) and the
// invisible direction marks that can make a name read backwards on screen ("clipe<U+202E>fxm.exe").
bool is_forbidden(std::uint32_t c) {
  if (c == '/' || c == '\\') return true;
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Each forbidden character becomes one "_", however many bytes it had, so the text never grows.
std::string replace_forbidden(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = std::min(sequence_length(static_cast<unsigned char>(text[at])), text.size() - at);
    const std::string_view sequence = text.substr(at, length);
    if (is_forbidden(code_point(sequence))) {
      out.push_back('_');
    } else {
      out.append(sequence);
    }
    at += length;
  }
  return out;
}

// Where a name's extension starts ("clipe.mxf" → 5, "fitas.tar.gz" → 5), or npos when it has none.
std::size_t extension_start(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A dot at the start or the end marks no extension: ".perfil" and "nome." have none.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::string_view::npos;
  const std::string_view stem = name.substr(0, dot);
  // The stem must be longer than ".tar" itself, so ".tar.gz" does not become a name made of
  // extension alone.
  if (stem.size() > 4 && equals_ignoring_case(stem.substr(stem.size() - 4), ".tar")) return dot - 4;
  return dot;
}

// Cuts `text` to at most `limit` bytes without splitting a character.
std::string_view cut_at_character(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[end] is the first byte left out. While it is a continuation byte the cut would split a
  // character, so it moves back: "aç" limited to 2 bytes gives "a".
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// An extension above 20 bytes, dot included, is treated as part of the stem. Otherwise the stem
// gives way: 250 bytes ending in ".mxf" keep 196 of stem plus 4. Since safe_file_name has already
// stripped leading dots and spaces, the stem cannot be trimmed to nothing.
std::string limited(std::string_view name) {
  if (name.size() <= kMaxSafeNameBytes) return std::string(name);
  constexpr std::size_t kMaxKeptExtension = 20;
  std::size_t ext = extension_start(name);
  if (ext != std::string_view::npos && name.size() - ext > kMaxKeptExtension) ext = std::string_view::npos;
  const std::string_view extension = ext == std::string_view::npos ? std::string_view() : name.substr(ext);
  const std::string_view stem = name.substr(0, name.size() - extension.size());
  std::string out(cut_at_character(stem, kMaxSafeNameBytes - extension.size()));
  while (!out.empty() && (is_space(out.back()) || out.back() == '.')) out.pop_back();
  return out + std::string(extension);
}

}  // namespace

bool is_attachment(std::string_view content_disposition) {
  const std::string_view type = trimmed(content_disposition.substr(0, content_disposition.find(';')));
  // No type at all, or a parameter where the type should be, is a header without a disposition.
  if (type.empty() || type.find('=') != std::string_view::npos) return false;
  return !equals_ignoring_case(type, "inline");
}

bool response_is_download(int status, bool engine_can_show, std::string_view content_disposition) {
  // Tested before the header, so a 404 marked "attachment" is still shown as a page.
  if (status == 204 || status == 205 || status == 304 || status >= 400) return false;
  return !engine_can_show || is_attachment(content_disposition);
}

std::string safe_file_name(std::string_view suggested) {
  // Repair comes first because code_point needs well-formed sequences. `name` is a view into
  // `text`, which must outlive it.
  const std::string text = replace_forbidden(repair_utf8(suggested));
  std::string_view name = text;
  while (!name.empty() && (name.front() == '.' || is_space(name.front()))) name.remove_prefix(1);
  while (!name.empty() && (name.back() == '.' || is_space(name.back()))) name.remove_suffix(1);
  if (name.empty()) return std::string(kFallbackName);
  return limited(name);
}

// The number is added after the limit was applied: a 200-byte name with " (999)" reaches 206
// bytes, still below the usual 255 of Linux file systems.
std::string numbered_name(std::string_view name, int n) {
  if (n <= 0) return std::string(name);
  const std::size_t ext = extension_start(name);
  const std::string_view stem = ext == std::string_view::npos ? name : name.substr(0, ext);
  const std::string_view extension = ext == std::string_view::npos ? std::string_view() : name.substr(ext);
  return std::string(stem) + " (" + std::to_string(n) + ")" + std::string(extension);
}

}  // namespace vexo
