#pragma once

// The operator's own pointer and keyboard on the test's X display: real events sent through XTEST
// by xdotool, so pages get trusted events, aimed at elements where the page lays them out.

#include <string>
#include <string_view>
#include <vector>

#include "gtk/windows.h"
#include "support/desktop/client.h"

namespace vexo::test {

// Drives the window labelled `label` of the client.
class Operator {
 public:
  // Gives the window the keyboard: there may be no window manager to do it.
  explicit Operator(Client& client, std::string label = kMainWindowLabel);

  // Gives the window the keyboard again, after another one took it.
  void focus();

  // Moves the pointer onto the middle of the `index`-th element matching `selector`, clicks with
  // `button` (1 primary, 2 middle) holding `modifiers` ("ctrl", "shift+alt", ... or ""), and waits
  // until the page has seen the button come up (the engine may deliver keys typed next before a
  // click it is still holding).
  void click(std::string_view selector, int index = 0, int button = 1, std::string_view modifiers = "");

  // Two primary-button clicks on the element, the second as soon after the first as a hand makes
  // it (a double-click); waits until the page has seen both buttons come up.
  void double_click(std::string_view selector, int index = 0);

  // Waits out the desktop's double-click time: the next click on the same spot is then a click of
  // its own, not the second of a double-click.
  void wait_out_double_click();

  // A right click on the element: the page's context menu opens, and takes the pointer, so the page
  // does not see the button come up.
  void open_context_menu(std::string_view selector, int index = 0);

  // Turns the wheel over the element by `notches` (positive: away from the operator, as to scroll up)
  // holding `modifiers`.
  void turn_wheel(std::string_view selector, int notches, std::string_view modifiers = "");

  // Types ASCII text into whatever has the keyboard.
  void type(std::string_view text);

  // Presses keys by their X names ("Return", "ctrl+a") in whatever has the keyboard.
  void press(std::string_view keys);

  // Clicks into the field with id `field_id` and replaces its content with `text`, waiting until
  // the page holds it. ASCII is typed key by key; other characters arrive as an input method
  // commits them, since the test's X server has a US keyboard map.
  void fill(std::string_view field_id, std::string_view text);

 private:
  void run(const std::vector<std::string>& arguments);
  // Moves the pointer onto the element and waits until the page has seen it arrive.
  void point_at(std::string_view selector, int index);
  // Presses `steps` (xdotool's) holding `modifiers`.
  void with_modifiers(std::vector<std::string> steps, std::string_view modifiers);

  Client& client_;
  std::string label_;
};

// Moves the pointer onto the middle of a widget of the client (a menu item, a dialog's button), in
// whichever surface shows it, and clicks it with the primary button.
void click_widget(GtkWidget* widget);

// Gives the X11 window `id`, of any process on the display, the keyboard and presses `keys`.
bool press_keys_in(unsigned long id, std::string_view keys);

// Runs xdotool with `arguments` on the test's display; "" when it exited with status 0, else why not.
std::string xdotool(const std::vector<std::string>& arguments);

}  // namespace vexo::test
