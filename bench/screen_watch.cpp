/*
 * Looks at other programs' windows through X11. windows_of() turns a list of process ids into
 * visible windows with their titles and sizes, and picture() takes one of those windows and
 * samples its pixels for share_of() and the dominant colour. Both work over the connection opened
 * in the constructor and count on the error handler set there, because a window can vanish between
 * being listed and being read.
 */
#include "bench/screen_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace vexo::bench {
namespace {

// Windows come and go while they are looked at; a request about one that has gone is not an error.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

// Pages centre their content; a band this wide in the middle of the window is mostly content.
constexpr int kBandWidth = 640;
// Applied across and down, so one pixel in four is read.
constexpr int kSampleStep = 2;
constexpr int kTolerance = 3;

// Gives an empty string unless the property exists with exactly the asked type and 8-bit items.
// The length of 4096 counts 32-bit units, so at most 16384 bytes come back.
std::string property_text(Display* display, Window window, Atom property, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actual, &format, &count, &after, &data) ==
          Success &&
      data) {
    if (actual == type && format == 8) text.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return text;
}

pid_t property_pid(Display* display, Window window, Atom property) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  pid_t pid = 0;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &actual, &format, &count, &after,
                         &data) == Success &&
      data) {
    // Xlib delivers 32-bit items as C longs, eight bytes each on 64-bit Linux, so the value must
    // be read through unsigned long.
    if (format == 32 && count == 1) pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  return pid;
}

// Moves the mask down to bit 0, then scales the value to 0..255. With mask 0xF800 the shift is 11
// and the mask becomes 31, so a raw 16 gives 16 * 255 / 31 = 131. A zero mask has to leave early,
// or the loop would never end.
int channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return static_cast<int>(((pixel >> shift) & mask) * 255 / mask);
}

}  // namespace

std::string Rgb::hex() const {
  char text[8];
  // One '#', six digits and the terminator fill the eight bytes exactly.
  std::snprintf(text, sizeof text, "#%02x%02x%02x", red, green, blue);
  return text;
}

double Picture::share_of(Rgb colour) const {
  if (samples.empty()) return 0;
  const auto near = [&](const Rgb& sample) {
    return std::abs(sample.red - colour.red) <= kTolerance && std::abs(sample.green - colour.green) <= kTolerance &&
           std::abs(sample.blue - colour.blue) <= kTolerance;
  };
  return static_cast<double>(std::count_if(samples.begin(), samples.end(), near)) /
         static_cast<double>(samples.size());
}

ScreenWatch::ScreenWatch(const std::string& display) {
  display_ = XOpenDisplay(display.c_str());
  if (!display_) throw std::runtime_error("cannot open display " + display);
  // Xlib's default handler ends the process on a protocol error. The handler is global to the
  // process, not tied to this connection.
  XSetErrorHandler(ignore_errors);
}

ScreenWatch::~ScreenWatch() {
  if (display_) XCloseDisplay(display_);
}

std::vector<ScreenWindow> ScreenWatch::windows_of(const std::vector<pid_t>& pids) {
  std::vector<ScreenWindow> found;
  const Atom pid_atom = XInternAtom(display_, "_NET_WM_PID", False);
  const Atom name_atom = XInternAtom(display_, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return found;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    const pid_t pid = property_pid(display_, children[i], pid_atom);
    if (std::find(pids.begin(), pids.end(), pid) == pids.end()) continue;
    std::string title = property_text(display_, children[i], name_atom, utf8);
    // Programs that set no UTF-8 title may still have the older WM_NAME.
    if (title.empty()) title = property_text(display_, children[i], XA_WM_NAME, XA_STRING);
    found.push_back({children[i], pid, title, attributes.width, attributes.height});
  }
  if (children) XFree(children);
  std::sort(found.begin(), found.end(),
            [](const ScreenWindow& a, const ScreenWindow& b) { return a.width * a.height > b.width * b.height; });
  return found;
}

Picture ScreenWatch::picture(const ScreenWindow& window) {
  Picture picture;
  const int band = std::min(kBandWidth, window.width);
  const int left = (window.width - band) / 2;
  // A 1280 pixel window is read from x = 320 for 640 pixels, a 400 pixel one from 0 in full. The
  // request fails when the window is gone or partly off the screen, and the picture then stays not
  // taken.
  XImage* image = XGetImage(display_, window.id, left, 0, static_cast<unsigned>(band),
                            static_cast<unsigned>(window.height), AllPlanes, ZPixmap);
  if (!image) return picture;
  picture.taken = true;
  std::map<std::uint32_t, int> counts;
  for (int y = 0; y < image->height; y += kSampleStep) {
    for (int x = 0; x < image->width; x += kSampleStep) {
      const unsigned long pixel = XGetPixel(image, x, y);
      const Rgb sample{static_cast<std::uint8_t>(channel(pixel, image->red_mask)),
                       static_cast<std::uint8_t>(channel(pixel, image->green_mask)),
                       static_cast<std::uint8_t>(channel(pixel, image->blue_mask))};
      picture.samples.push_back(sample);
      // Packed as 0xRRGGBB to serve as a map key; on a tie the lowest key becomes the dominant
      // colour.
      ++counts[static_cast<std::uint32_t>(sample.red) << 16 | static_cast<std::uint32_t>(sample.green) << 8 |
               sample.blue];
    }
  }
  XDestroyImage(image);
  const auto most = std::max_element(counts.begin(), counts.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  if (most != counts.end()) {
    picture.dominant = {static_cast<std::uint8_t>(most->first >> 16), static_cast<std::uint8_t>(most->first >> 8),
                        static_cast<std::uint8_t>(most->first)};
  }
  return picture;
}

}  // namespace vexo::bench
