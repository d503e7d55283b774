#pragma once

#include <string>
#include <string_view>

namespace vexo {

bool is_valid_utf8(std::string_view bytes);

// Copies `bytes`, replacing every ill-formed UTF-8 sequence by U+FFFD.
std::string repair_utf8(std::string_view bytes);

}  // namespace vexo
