#pragma once

#include <gtk/gtk.h>

#include <string_view>

namespace vexo {

// The menu builder: the application's menu bar, shown in every window.
GMenuModel* build_menu(GtkApplication* app, GError** error);

// The menu event handler: carries out the item `item_id`.
void handle_menu_event(GtkApplication* app, std::string_view item_id);

}  // namespace vexo
