#pragma once

#include <span>
#include <string_view>

namespace vexo {

struct AssetEntry {
  std::string_view key;  // path under the start-page directory, with a leading "/"
  std::span<const unsigned char> content;
};

// The start page and its logos as compiled into the executable, sorted by key.
std::span<const AssetEntry> embedded_assets();

struct ServedAsset {
  std::string_view key;
  std::span<const unsigned char> content;
  std::string_view content_type;
};

// Answers a request at the local origin. `target` is the request's path with whatever query or
// fragment follows it. Every request gets content: unknown paths get the start page.
ServedAsset serve_asset(std::span<const AssetEntry> assets, std::string_view target);

}  // namespace vexo
