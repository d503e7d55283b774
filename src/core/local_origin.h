#pragma once

#include <optional>
#include <string_view>

namespace vexo {

// The start page's stored data (saved servers) is bound to this origin: it must never change.
inline constexpr std::string_view kLocalScheme = "vexo";
inline constexpr std::string_view kLocalOrigin = "vexo://localhost";
inline constexpr std::string_view kStartPageUrl = "vexo://localhost/index.html";

// The part of a local-origin URL after the origin ("/index.html?escolher=1", or "" for the bare
// origin); nothing for URLs of any other origin.
std::optional<std::string_view> local_request_target(std::string_view uri);

bool is_local_origin_url(std::string_view uri);

}  // namespace vexo
