/*
 * Asks the X server directly about windows, partly over short-lived connections of its own and
 * partly over GDK's. The searches by pid and by title both filter one list, built from the root
 * window's viewable children and the properties their owners set. Functions that take a GTK object
 * work on windows of this process, while the others reach any client of the display. Data that
 * Xlib allocates is held by owning pointers, so early returns release it too.
 */
#include "support/desktop/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/x11/gdkx.h>

#include <memory>
#include <regex>

namespace vexo::test {
namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

struct XFreeDeleter {
  void operator()(void* data) const { XFree(data); }
};

// One property of the window, as the X server holds it; empty data when the window has none.
struct Property {
  std::unique_ptr<unsigned char, XFreeDeleter> data;
  unsigned long count = 0;
  int format = 0;
};
// `length` counts units of 32 bits, so 1024 allows up to 4096 bytes of title. A property of
// another type than `type` comes back with a count of 0.
Property property(Display* display, Window window, const char* name, Atom type, long length) {
  Property result;
  Atom actual_type;
  unsigned long remaining;
  unsigned char* raw = nullptr;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, length, False, type, &actual_type,
                         &result.format, &result.count, &remaining, &raw) == Success) {
    result.data.reset(raw);
  }
  return result;
}

long window_pid(Display* display, Window window) {
  const Property pid = property(display, window, "_NET_WM_PID", XA_CARDINAL, 1);
  // Xlib hands out items of format 32 as longs, even where a long has 64 bits, so the value is
  // read as unsigned long. The -1 for a missing or odd property matches no real process.
  return (pid.data && pid.count == 1 && pid.format == 32)
             ? static_cast<long>(*reinterpret_cast<unsigned long*>(pid.data.get()))
             : -1;
}

std::string window_title(Display* display, Window window) {
  const Property title = property(display, window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False), 1024);
  return title.data ? std::string(reinterpret_cast<char*>(title.data.get()), title.count) : "";
}

// The mapped children of the root window, with the pid their process gave them.
struct TopLevel {
  X11Window window;
  long pid;
};
// Opens a connection for each call, so the result is a snapshot. It is empty when the display
// cannot be opened, just as when no window is mapped.
std::vector<TopLevel> mapped_top_levels() {
  std::vector<TopLevel> result;
  DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) return result;
  Window root, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children, &count)) return result;
  std::unique_ptr<Window, XFreeDeleter> owned(children);
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    // IsViewable means that the window and its ancestors are mapped.
    if (!XGetWindowAttributes(display.get(), children[i], &attributes) || attributes.map_state != IsViewable) continue;
    result.push_back({{children[i], window_title(display.get(), children[i])}, window_pid(display.get(), children[i])});
  }
  return result;
}

// This connection belongs to GDK and must not be closed or put into a DisplayPtr.
Display* x_display_of(GtkWindow* window) {
  return gdk_x11_display_get_xdisplay(gtk_widget_get_display(GTK_WIDGET(window)));
}

}  // namespace

std::vector<X11Window> x11_windows_of(pid_t pid) {
  std::vector<X11Window> result;
  for (auto& top_level : mapped_top_levels()) {
    if (top_level.pid == pid) result.push_back(std::move(top_level.window));
  }
  return result;
}

// regex_search accepts a match anywhere in the title: "Set" finds "Settings", "^Set$" does not. A
// malformed pattern throws std::regex_error.
std::vector<unsigned long> windows_titled(std::string_view title_pattern) {
  const std::regex pattern{std::string(title_pattern)};
  std::vector<unsigned long> ids;
  for (const auto& top_level : mapped_top_levels()) {
    if (std::regex_search(top_level.window.title, pattern)) ids.push_back(top_level.window.id);
  }
  return ids;
}

void request_close(const X11Window& window) {
  DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window.id;
  event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the X server sends the event to the client that created the window.
  // That client decides what to do, so the window may still be open when this returns.
  XSendEvent(display.get(), window.id, False, NoEventMask, &event);
  XFlush(display.get());
}

unsigned long x11_id(GtkWindow* window) { return x11_id(GTK_NATIVE(window)); }

unsigned long x11_id(GtkNative* native) {
  GdkSurface* surface = gtk_native_get_surface(native);
  return surface ? static_cast<unsigned long>(gdk_x11_surface_get_xid(surface)) : 0;
}

// A framed window might sit as root > frame > container > window: the loop climbs from the window
// to the container and then the frame, and stops there because the frame's parent is the root.
Point outer_position(GtkWindow* window) {
  Display* display = x_display_of(window);
  const Window root = DefaultRootWindow(display);
  Window current = x11_id(window);
  // Up to the window's ancestor just below the root: the window manager's frame, if any.
  for (;;) {
    Window parent = 0, root_return = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, current, &root_return, &parent, &children, &count)) break;
    const std::unique_ptr<Window, XFreeDeleter> owned(children);
    if (parent == root || parent == 0) break;
    current = parent;
  }
  XWindowAttributes attributes{};
  // X gives a position relative to the parent. The parent is now the root, so these are screen
  // coordinates; for the inner window they would be its offset inside the frame.
  XGetWindowAttributes(display, current, &attributes);
  return {attributes.x, attributes.y};
}

// Window managers claim WM_S0 for screen 0 by convention, so this works for any that follow it. A
// display that cannot be opened counts as having none.
bool window_manager_running() {
  DisplayPtr display(XOpenDisplay(nullptr));
  return display && XGetSelectionOwner(display.get(), XInternAtom(display.get(), "WM_S0", False)) != None;
}

}  // namespace vexo::test
