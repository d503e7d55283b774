#include "windows/desktop_input.h"

#include <gtest/gtest.h>
// Xlib's macros (None, Bool, ...) would break GoogleTest's headers: these come last.
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

namespace vexo::test {
namespace {

Display* x_display_of(GtkWindow* window) {
  return gdk_x11_display_get_xdisplay(gtk_widget_get_display(GTK_WIDGET(window)));
}

Window x_window_of(GtkWindow* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  return surface ? gdk_x11_surface_get_xid(surface) : 0;
}

// Where the window's own surface starts on the screen.
Point surface_position(GtkWindow* window) {
  Display* display = x_display_of(window);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display, x_window_of(window), DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return {x, y};
}

// Where the top-left corner of `widget` is on the screen.
Point widget_position(GtkWindow* window, GtkWidget* widget) {
  GtkNative* native = GTK_NATIVE(window);
  graphene_point_t in_window{};
  const graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0);
  if (!gtk_widget_compute_point(widget, GTK_WIDGET(window), &origin, &in_window)) return {};
  double shadow_x = 0, shadow_y = 0;
  gtk_native_get_surface_transform(native, &shadow_x, &shadow_y);
  const Point surface = surface_position(window);
  return {surface.x + static_cast<int>(std::lround(shadow_x + in_window.x)),
          surface.y + static_cast<int>(std::lround(shadow_y + in_window.y))};
}

std::string key_sequence(std::string_view direction, std::string_view modifiers) {
  std::string out;
  std::string_view rest = modifiers;
  while (!rest.empty()) {
    const std::size_t plus = rest.find('+');
    out += std::string(direction) + " " + std::string(rest.substr(0, plus)) + " ";
    rest = plus == std::string_view::npos ? std::string_view{} : rest.substr(plus + 1);
  }
  return out;
}

bool window_manager_running() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const bool running = XGetSelectionOwner(display, XInternAtom(display, "WM_S0", False)) != None;
  XCloseDisplay(display);
  return running;
}

}  // namespace

bool xdotool(const std::string& arguments) {
  const std::string command = "xdotool " + arguments;
  return std::system(command.c_str()) == 0;
}

std::vector<unsigned long> windows_titled(std::string_view title_pattern) {
  const std::string command = "xdotool search --onlyvisible --name '" + std::string(title_pattern) + "' 2>/dev/null";
  std::vector<unsigned long> ids;
  const std::unique_ptr<FILE, int (*)(FILE*)> output(popen(command.c_str(), "r"), pclose);
  if (!output) return ids;
  unsigned long id = 0;
  while (std::fscanf(output.get(), "%lu", &id) == 1) ids.push_back(id);
  return ids;
}

bool press_keys_in(unsigned long id, std::string_view keys) {
  return xdotool("windowfocus --sync " + std::to_string(id)) && xdotool("key " + std::string(keys));
}

Point outer_position(GtkWindow* window) {
  Display* display = x_display_of(window);
  const Window root = DefaultRootWindow(display);
  Window current = x_window_of(window);
  // Up to the window's ancestor just below the root: the window manager's frame, if any.
  for (;;) {
    Window parent = 0, root_return = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, current, &root_return, &parent, &children, &count)) break;
    if (children) XFree(children);
    if (parent == root || parent == 0) break;
    current = parent;
  }
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, current, &attributes);
  return {attributes.x, attributes.y};
}

void click_element(Client& client, std::string_view label, std::string_view selector, int button,
                   std::string_view modifiers) {
  const nlohmann::json centre = client.js(
      label, "const r = document.querySelector(" + nlohmann::json(std::string(selector)).dump() +
                 ").getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];");
  ASSERT_TRUE(centre.is_array()) << selector;
  GtkWindow* window = client.window(label);
  const Point view = widget_position(window, GTK_WIDGET(client.view(label)));
  const int x = view.x + static_cast<int>(centre[0].get<double>());
  const int y = view.y + static_cast<int>(centre[1].get<double>());
  ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)));
  client.pump(50ms);  // the page sees the pointer arrive before the button
  ASSERT_TRUE(xdotool(key_sequence("keydown", modifiers) + "click " + std::to_string(button) + " " +
                      key_sequence("keyup", modifiers)));
}

void press_keys(Client& client, std::string_view label, std::string_view keys) {
  GtkWindow* window = client.window(label);
  ASSERT_NE(window, nullptr) << label;
  gtk_window_present(window);
  ASSERT_TRUE(xdotool("windowfocus --sync " + std::to_string(x_window_of(window))));
  ASSERT_TRUE(client.wait_until([&] { return gtk_window_is_active(window); })) << label << " did not get the focus";
  ASSERT_TRUE(xdotool("key " + std::string(keys)));
}

WindowManager::WindowManager() {
  desktop();
  pid_ = fork();
  if (pid_ == 0) {
    execlp("openbox", "openbox", "--sm-disable", nullptr);
    _exit(127);
  }
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!window_manager_running() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(20ms);
  }
  if (!window_manager_running()) throw std::runtime_error("openbox did not start");
}

WindowManager::~WindowManager() {
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace vexo::test
