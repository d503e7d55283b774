#pragma once

#include <webkit/webkit.h>

#include <span>

#include "core/assets.h"

namespace vexo {

// Serves the embedded start page and logos at the local origin (vexo://localhost). The scheme is
// registered as local, so remote pages can neither load, frame, fetch nor navigate to it.
void register_local_scheme(WebKitWebContext* context, std::span<const AssetEntry> assets);

}  // namespace vexo
