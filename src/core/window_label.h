#pragma once

#include <string>
#include <string_view>

namespace vexo {

// The label of the secondary window that shows `url`: "j" followed by the URL's serialised path
// with every character other than an ASCII letter or digit turned into "-", and the "-" at both
// ends removed. One path maps to one window whatever the host, query or fragment; the result can
// never be the main window's label, so a page cannot re-target the main window.
std::string secondary_window_label(std::string_view url);

// The same label from a path already taken out of a parsed URL (serialised, percent-encoded).
std::string secondary_window_label_for_path(std::string_view path);

}  // namespace vexo
