#pragma once

// What GTK draws in the client's windows, read from the widget tree: the texts of a menu, a dialog or
// a popover as the operator sees them on screen.

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vexo::test {

// `root` and the widgets under it that `matches`, in drawing order.
std::vector<GtkWidget*> widgets_under(GtkWidget* root, const std::function<bool(GtkWidget*)>& matches);

// The texts of the labels on screen under `root`, in drawing order, as drawn (without the marks of
// mnemonics).
std::vector<std::string> texts_on_screen(GtkWidget* root);

// The first widget on screen under `root` of that type, or nullptr.
GtkWidget* shown_widget_of_type(GtkWidget* root, GType type);

// The top-level window on screen of that type (a dialog of the client's), or nullptr.
GtkWindow* shown_toplevel_of_type(GType type);

// The menu item on screen under `root` whose text is `text` (the button around that label), or
// nullptr.
GtkWidget* menu_item_on_screen(GtkWidget* root, std::string_view text);

// A menu item wherever it is drawn, shown or not (the menus of a menu bar exist while closed).
GtkWidget* menu_item_anywhere(GtkWidget* root, std::string_view text);

}  // namespace vexo::test
