#pragma once

// "Abrir" and "Mostrar na pasta" of a saved download, through the desktop: the file opens in the
// default application for its type; the file manager shows it selected, or, where no file manager
// answers for that, its folder opens in the default application for folders. Both only ever open
// the saved file or its folder, never an address a page gave. A failure is told in a notice of
// `window`, when it is still open.

#include <gtk/gtk.h>

#include <filesystem>

namespace vexo {

void open_saved_file(GtkWindow* window, const std::filesystem::path& file);
void show_saved_file_in_folder(GtkWindow* window, const std::filesystem::path& file);

}  // namespace vexo
