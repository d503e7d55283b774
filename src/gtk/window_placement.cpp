#include "gtk/window_placement.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

namespace vexo {
namespace {

struct Position {
  int x;
  int y;
};

// Window managers ignore a position set before the window is mapped and place it themselves, so
// the move is made once the window is on the screen.
void move_on_map(GtkWidget* widget, gpointer data) {
  const Position position = *static_cast<const Position*>(data);
  // Only the first showing: a window the user moved stays where it is.
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(move_on_map), data);
#ifdef GDK_WINDOWING_X11
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
  if (surface && GDK_IS_X11_SURFACE(surface)) {
    const int scale = gdk_surface_get_scale_factor(surface);
    XMoveWindow(gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface)), gdk_x11_surface_get_xid(surface),
                position.x * scale, position.y * scale);
  }
#endif
}

}  // namespace

void place_when_mapped(GtkWindow* window, int x, int y) {
  g_signal_connect_data(window, "map", G_CALLBACK(move_on_map), new Position{x, y},
                        [](gpointer data, GClosure*) { delete static_cast<Position*>(data); }, G_CONNECT_DEFAULT);
}

}  // namespace vexo
