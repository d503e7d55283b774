#include "gtk/first_paint.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

namespace vexo {
namespace {

// The start page's background (--fundo in inicio/index.html).
constexpr GdkRGBA kBackground{0x0f / 255.0f, 0x11 / 255.0f, 0x14 / 255.0f, 1.0f};
constexpr char kViewClass[] = "vexo-page";
constexpr char kStyledKey[] = "vexo-first-paint-style";

void style_display(GdkDisplay* display) {
  if (g_object_get_data(G_OBJECT(display), kStyledKey)) return;
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, ".vexo-page { background-color: #0f1114; }", -1);
  gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The display keeps the provider for as long as it lives.
  g_object_set_data_full(G_OBJECT(display), kStyledKey, provider, g_object_unref);
}

#ifdef GDK_WINDOWING_X11
unsigned long scaled(float channel, unsigned long mask) {
  if (mask == 0) return 0;
  unsigned long shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const unsigned long most = mask >> shift;
  return (static_cast<unsigned long>(channel * static_cast<float>(most) + 0.5f) & most) << shift;
}

// The background as a pixel of the window's visual, opaque where the visual has an alpha channel.
unsigned long background_pixel(const XWindowAttributes& attributes) {
  const Visual* visual = attributes.visual;
  const unsigned long colour_bits = visual->red_mask | visual->green_mask | visual->blue_mask;
  const unsigned long all_bits = attributes.depth >= 32 ? 0xffffffffUL : (1UL << attributes.depth) - 1;
  return scaled(kBackground.red, visual->red_mask) | scaled(kBackground.green, visual->green_mask) |
         scaled(kBackground.blue, visual->blue_mask) | (all_bits & ~colour_bits);
}
#endif

// Before the window is mapped: the X server fills a new window with its background until the
// client draws, and GTK leaves that background unset (black on most servers).
void set_native_background(GtkWidget* window, gpointer) {
#ifdef GDK_WINDOWING_X11
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (!surface || !GDK_IS_X11_SURFACE(surface)) return;
  Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  const Window id = gdk_x11_surface_get_xid(surface);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, id, &attributes) && attributes.visual->c_class == TrueColor) {
    XSetWindowBackground(display, id, background_pixel(attributes));
  }
#else
  (void)window;
#endif
}

}  // namespace

void paint_before_page(GtkWindow* window, WebKitWebView* view) {
  webkit_web_view_set_background_color(view, &kBackground);
  style_display(gtk_widget_get_display(GTK_WIDGET(window)));
  gtk_widget_add_css_class(GTK_WIDGET(view), kViewClass);
  g_signal_connect(window, "realize", G_CALLBACK(set_native_background), nullptr);
}

}  // namespace vexo
