#pragma once

// What an operator does and sees on the test's X display: real pointer clicks and key presses
// (sent through XTEST by xdotool, so the pages get trusted events), window positions as the X server
// has them, and a window manager for the tests that need one.

#include <gtk/gtk.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/desktop/client.h"

namespace vexo::test {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// Runs xdotool with `arguments` on the test's display; true when it exited with status 0.
bool xdotool(const std::string& arguments);

// The X11 ids of the mapped windows whose title matches `title_pattern` (a regular expression),
// in any process on the display.
std::vector<unsigned long> windows_titled(std::string_view title_pattern);

// Gives the X11 window `id` the keyboard focus and presses `keys` (xdotool syntax).
bool press_keys_in(unsigned long id, std::string_view keys);

// The window's outer corner on the screen: its frame's when a window manager framed it.
Point outer_position(GtkWindow* window);

// Clicks the centre of the first element matching `selector` in the window's page with the pointer
// `button` (1 primary, 2 middle), holding `modifiers` ("ctrl", "shift+alt", ... or "").
void click_element(Client& client, std::string_view label, std::string_view selector, int button = 1,
                   std::string_view modifiers = "");

// Gives the window the keyboard focus and presses `keys` (xdotool syntax, e.g. "ctrl+shift+l").
void press_keys(Client& client, std::string_view label, std::string_view keys);

// A window manager (openbox) on the test's display, for as long as this object lives.
class WindowManager {
 public:
  WindowManager();
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

 private:
  pid_t pid_ = -1;
};

}  // namespace vexo::test
