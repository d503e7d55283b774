#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vexo::test {

// Top-level X11 windows of another process on the test display, as a window manager sees them.
struct X11Window {
  unsigned long id;
  std::string title;
};
std::vector<X11Window> x11_windows_of(pid_t pid);

// Asks the window to close, as its close button would (WM_DELETE_WINDOW).
void request_close(const X11Window& window);

}  // namespace vexo::test
