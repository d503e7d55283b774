#pragma once

#include <gtk/gtk.h>

#include <string_view>

namespace vexo {

// The about window: the application's icon, name and version, what it does in one line and who
// makes it, with nothing selected. Titled `title`, like the menu item that opens it.
void show_about(GtkApplication* app, std::string_view title);

}  // namespace vexo
