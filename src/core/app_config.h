#pragma once

#include <span>
#include <string>

#include "core/assets.h"

namespace vexo {

struct AppIdentity {
  std::string product_name;
  std::string version;
  std::string identifier;  // also names the per-user data folder of the web views
  std::string role;
};

// Everything the shell is built from: fixed when the program is built, made once per run.
struct GeneratedConfig {
  AppIdentity identity;
  std::span<const AssetEntry> assets;
  std::string start_page_url;
};

GeneratedConfig make_generated_config();

}  // namespace vexo
