#pragma once

#include <gtk/gtk.h>

namespace vexo {

// Puts the window's outer corner at (x, y), logical pixels from the screen's corner, when it is
// next shown. GTK 4 has no call for this; it works where the desktop lets a program place its own
// windows (X11). On Wayland the compositor places every window and this does nothing.
void place_when_mapped(GtkWindow* window, int x, int y);

}  // namespace vexo
