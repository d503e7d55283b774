/*
 * Chooses the content and content type for a request out of a table of assets. serve_asset()
 * strips the query, decodes the path, tries several keys in turn, and then judges the type by the
 * content first and the extension second.
 */
#include "core/assets.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/utf8.h"

namespace vexo {
namespace {

constexpr std::string_view kStartPageKey = "/index.html";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Malformed escapes are kept as written.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must be inside the text, so a trailing "%4" is copied unchanged. "%2F" becomes 2
    // * 16 + 15 = 47, a slash.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  // Repaired only at the end, since one character may be spread over several escapes, as in
  // "%C3%A9".
  return repair_utf8(out);
}

const AssetEntry* find(std::span<const AssetEntry> assets, std::string_view key) {
  auto it = std::find_if(assets.begin(), assets.end(), [&](const AssetEntry& e) { return e.key == key; });
  return it == assets.end() ? nullptr : &*it;
}

bool has_png_signature(std::span<const unsigned char> content) {
  static constexpr std::array<unsigned char, 8> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return content.size() >= signature.size() && std::equal(signature.begin(), signature.end(), content.begin());
}

std::string_view type_for_extension(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // A dot before the last slash belongs to a folder name: "v1.2/page" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "text/html";
  std::string extension(path.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> types = {{
      {"html", "text/html"},
      {"htm", "text/html"},
      {"png", "image/png"},
      {"svg", "image/svg+xml"},
      {"css", "text/css"},
      {"js", "text/javascript"},
      {"json", "application/json"},
      {"ico", "image/vnd.microsoft.icon"},
      {"txt", "text/plain"},
  }};
  for (const auto& [name, type] : types) {
    if (name == extension) return type;
  }
  return "text/html";
}

}  // namespace

ServedAsset serve_asset(std::span<const AssetEntry> assets, std::string_view target) {
  std::string_view raw = target.substr(0, target.find_first_of("?#"));
  // "/" becomes empty here and so leads to index.html below.
  if (raw.ends_with('/')) raw.remove_suffix(1);
  std::string path = percent_decode(raw);
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }

  const std::string key = "/" + path;
  const AssetEntry* entry = find(assets, key);
  // "/help" is tried as "/help", "/help.html" and "/help/index.html" before the start page takes
  // over.
  if (!entry) entry = find(assets, key + ".html");
  if (!entry) entry = find(assets, key + "/index.html");
  if (!entry) entry = find(assets, kStartPageKey);
  if (!entry) return {};

  // The signature wins, so a PNG under any name is served as image/png.
  const std::string_view type = has_png_signature(entry->content) ? "image/png" : type_for_extension(path);
  // Key and content are views into the table, which must outlive the result.
  return {entry->key, entry->content, type};
}

}  // namespace vexo
