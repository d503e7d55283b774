/*
 * Gathers the build constants, the embedded assets and the start page's address into one
 * configuration value.
 */
#include "core/app_config.h"

#include "build_info.h"
#include "core/local_origin.h"

namespace vexo {

GeneratedConfig make_generated_config() {
  return GeneratedConfig{
      .identity = {build::kProductName, build::kVersion, build::kAppId, build::kRole},
      .assets = embedded_assets(),
      .start_page_url = std::string(kStartPageUrl),
  };
}

}  // namespace vexo
