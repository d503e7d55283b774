#pragma once

#include <string_view>

namespace vexo {

// The start page's colours, for the screens and widgets the host draws itself, so that they look
// like the start page (inicio/index.html holds the same values in its style sheet).
namespace palette {
inline constexpr std::string_view kBackground = "#0f1114";
inline constexpr std::string_view kPanel = "#171a1f";
inline constexpr std::string_view kPanelRaised = "#1e2229";
inline constexpr std::string_view kBorder = "#2b313a";
inline constexpr std::string_view kText = "#e6e9ee";
inline constexpr std::string_view kFaint = "#8a93a0";
}  // namespace palette

// The accent colour of a build's role, as the start page gives it ("ingest" is red).
std::string_view accent_colour(std::string_view role);

}  // namespace vexo
