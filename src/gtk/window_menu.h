#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace vexo {

// The parts of the menu that follow the open windows:
// - `list`, a section of "Janela", lists them by title (core window_list_label), the main window
//   first and then the others in the order they opened; choosing one brings it forward;
// - the application actions named in `main_window_actions` are enabled only while the main window
//   is open.
// Installed once, by the menu builder; the application owns what it keeps.
void follow_open_windows(GtkApplication* app, GMenu* list, std::vector<std::string> main_window_actions);

}  // namespace vexo
