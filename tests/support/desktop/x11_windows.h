#pragma once

// The test display as the X server has it: top-level windows of any process, their titles and
// positions, closing one as its close button would, and whether a window manager runs.

#include <gtk/gtk.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace vexo::test {

// Mapped top-level X11 windows (not framed by a window manager).
struct X11Window {
  unsigned long id;
  std::string title;
};
// Those of the process `pid`.
std::vector<X11Window> x11_windows_of(pid_t pid);
// The ids of those whose title matches `title_pattern` (a regular expression), in any process.
std::vector<unsigned long> windows_titled(std::string_view title_pattern);

// Asks the window to close, as its close button would (WM_DELETE_WINDOW).
void request_close(const X11Window& window);

// The X11 id of a window of this process; 0 while it has no surface.
unsigned long x11_id(GtkWindow* window);
// The same for any surface of it (a window, a menu's popup).
unsigned long x11_id(GtkNative* native);

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// The window's outer corner on the screen: its frame's when a window manager framed it.
Point outer_position(GtkWindow* window);

// Whether a window manager runs on the display (it owns the WM_S0 selection).
bool window_manager_running();

}  // namespace vexo::test
