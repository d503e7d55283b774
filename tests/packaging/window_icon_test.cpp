// The running client's main window as the desktop sees it (on X11): it carries the application icon
// (the _NET_WM_ICON property), found by name in the icons compiled into the program, and the window
// class that the desktop entry's StartupWMClass names. The client runs from the build folder, with
// nothing installed.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "build_info.h"
#include "support/desktop/client.h"

// Xlib's macros (None, Success, Bool...) clash with names in the headers above: it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

namespace {

struct Argb {
  unsigned alpha, red, green, blue;
};

struct IconImage {
  unsigned long width = 0, height = 0;
  std::vector<unsigned long> pixels;  // ARGB, one per element, rows top to bottom

  Argb at(unsigned long x, unsigned long y) const {
    const unsigned long pixel = pixels.at(y * width + x);
    return {static_cast<unsigned>(pixel >> 24 & 0xff), static_cast<unsigned>(pixel >> 16 & 0xff),
            static_cast<unsigned>(pixel >> 8 & 0xff), static_cast<unsigned>(pixel & 0xff)};
  }
};

struct XFreeDeleter {
  void operator()(void* data) const { XFree(data); }
};

// The images of the window's _NET_WM_ICON property (width, height, then width * height pixels,
// repeated); empty while the window has none.
std::vector<IconImage> window_icons(GtkWindow* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return {};
  Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* raw = nullptr;
  const int status = XGetWindowProperty(display, gdk_x11_surface_get_xid(surface),
                                        XInternAtom(display, "_NET_WM_ICON", False), 0, 1L << 24, False,
                                        XA_CARDINAL, &type, &format, &count, &remaining, &raw);
  const std::unique_ptr<unsigned char, XFreeDeleter> owned(raw);
  if (status != Success || type != XA_CARDINAL || format != 32) return {};

  // Format 32 properties come back as an array of long, whatever the size of long.
  const auto* values = reinterpret_cast<const unsigned long*>(raw);
  std::vector<IconImage> images;
  for (unsigned long i = 0; i + 2 <= count;) {
    IconImage image{values[i], values[i + 1], {}};
    i += 2;
    if (image.width == 0 || image.width * image.height > count - i) break;
    image.pixels.assign(values + i, values + i + image.width * image.height);
    i += image.width * image.height;
    images.push_back(std::move(image));
  }
  return images;
}

// The class half of the window's WM_CLASS property.
std::string window_class(GtkWindow* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return "";
  XClassHint hint{};
  if (XGetClassHint(gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface)), gdk_x11_surface_get_xid(surface),
                    &hint) == 0)
    return "";
  const std::unique_ptr<char, XFreeDeleter> name(hint.res_name), owned_class(hint.res_class);
  return hint.res_class ? hint.res_class : "";
}

bool is_accent_red(const Argb& pixel) {
  auto near = [](unsigned value, unsigned expected) { return value + 12 >= expected && value <= expected + 12; };
  return pixel.alpha == 0xff && near(pixel.red, 0xd8) && near(pixel.green, 0x3c) && near(pixel.blue, 0x41);
}

TEST(DesktopWindow, MainWindowShowsTheApplicationIcon) {
  vexo::test::Client client;
  GtkWindow* window = client.window("principal");
  ASSERT_NE(window, nullptr);

  std::vector<IconImage> images;
  ASSERT_TRUE(client.wait_until([&] {
    images = window_icons(window);
    return !images.empty();
  })) << "the main window never got an icon";

  for (const IconImage& image : images) {
    SCOPED_TRACE(testing::Message() << image.width << "x" << image.height);
    ASSERT_EQ(image.width, image.height);
    ASSERT_GE(image.width, 16u);
    const unsigned long size = image.width;
    // The icon's own drawing: a red record dot (centre at 3/8 of the height) over a red bar (at
    // 3/4), on a dark tile with transparent rounded corners.
    EXPECT_TRUE(is_accent_red(image.at(size / 2, size * 3 / 8))) << "no record dot";
    EXPECT_TRUE(is_accent_red(image.at(size / 2, size * 3 / 4))) << "no bar";
    EXPECT_FALSE(is_accent_red(image.at(size / 8, size / 2))) << "no tile";
    EXPECT_LT(image.at(0, 0).alpha, 0x40u) << "corner not transparent";
  }
}

TEST(DesktopWindow, WindowClassIsTheApplicationId) {
  vexo::test::Client client;
  GtkWindow* window = client.window("principal");
  ASSERT_NE(window, nullptr);
  std::string found;
  EXPECT_TRUE(client.wait_until([&] { return !(found = window_class(window)).empty(); }));
  EXPECT_EQ(found, vexo::build::kAppId) << "the desktop entry's StartupWMClass would not match the window";
}

}  // namespace
