#pragma once

#include <optional>
#include <string_view>

namespace vexo {

// The failure screen's two buttons are links to reserved addresses that no engine loads; the host
// acts on them only for a click of the operator's on the screen it rendered itself (url_policy.h).
inline constexpr std::string_view kFailureScreenScheme = "vexo-falha";
inline constexpr std::string_view kRetryNowAddress = "vexo-falha:tentar";
inline constexpr std::string_view kChooseServerAddress = "vexo-falha:escolher-servidor";

enum class FailureScreenCommand { RetryNow, ChooseServer };
// The command behind one of the reserved addresses, compared byte for byte.
std::optional<FailureScreenCommand> failure_screen_command(std::string_view uri);

}  // namespace vexo
