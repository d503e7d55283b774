#include "support/desktop/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace vexo::test {
namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

struct XFreeDeleter {
  void operator()(void* data) const { XFree(data); }
};

long window_pid(Display* display, Window window) {
  Atom type;
  int format;
  unsigned long count, remaining;
  unsigned char* raw = nullptr;
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining,
                         &raw) != Success)
    return -1;
  std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
  return (data && count == 1 && format == 32) ? static_cast<long>(*reinterpret_cast<unsigned long*>(data.get())) : -1;
}

std::string window_title(Display* display, Window window) {
  Atom type;
  int format;
  unsigned long count, remaining;
  unsigned char* raw = nullptr;
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count, &remaining, &raw) !=
      Success)
    return "";
  std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
  return data ? std::string(reinterpret_cast<char*>(data.get()), count) : "";
}

}  // namespace

std::vector<X11Window> x11_windows_of(pid_t pid) {
  std::vector<X11Window> result;
  DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) return result;
  Window root, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children, &count)) return result;
  std::unique_ptr<Window, XFreeDeleter> owned(children);
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display.get(), children[i], &attributes) || attributes.map_state != IsViewable) continue;
    if (window_pid(display.get(), children[i]) == pid) {
      result.push_back({children[i], window_title(display.get(), children[i])});
    }
  }
  return result;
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
  XSendEvent(display.get(), window.id, False, NoEventMask, &event);
  XFlush(display.get());
}

}  // namespace vexo::test
