// Requests at the local origin: whatever the path, the answer is one of the embedded files, whole,
// with a content type.
#include <cstddef>
#include <cstdint>

#include "check.h"
#include "core/assets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vexo::fuzz::check;
  const std::string_view target = vexo::fuzz::as_text(data, size);
  const auto assets = vexo::embedded_assets();
  const vexo::ServedAsset served = vexo::serve_asset(assets, target);

  const vexo::AssetEntry* entry = nullptr;
  for (const vexo::AssetEntry& candidate : assets) {
    if (candidate.key == served.key) entry = &candidate;
  }
  check(entry != nullptr, "the answer's key is in the table", target);
  check(served.content.data() == entry->content.data() && served.content.size() == entry->content.size(),
        "the answer is that file's whole content", target);
  check(!served.content_type.empty(), "the answer has a content type", target);
  return 0;
}
