// How the client draws on this test desktop, whose X server (Xvfb) offers only Mesa's software
// rasteriser: on the CPU unless VEXO_RENDER forces the GPU, with its decision on standard error when
// VEXO_DEBUG asks for it, and with every window in the start page's colour until its page paints.
#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros (None) would otherwise replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/x11/gdkx.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "support/desktop/client.h"
#include "support/desktop/operator.h"
#include "support/desktop/x11_windows.h"
#include "support/net/http_server.h"

namespace vexo::test {
namespace {

GskRenderer* renderer_of(Client& client) { return gtk_native_get_renderer(GTK_NATIVE(client.window("principal"))); }

WebKitHardwareAccelerationPolicy acceleration_of(Client& client) {
  return webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(client.view("principal")));
}

TEST(RenderPolicy, DrawsOnTheCpuWhenTheMachinesGlIsASoftwareRasteriser) {
  Client client;
  GskRenderer* renderer = renderer_of(client);
  EXPECT_TRUE(GSK_IS_CAIRO_RENDERER(renderer)) << G_OBJECT_TYPE_NAME(renderer);
  EXPECT_EQ(acceleration_of(client), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

TEST(RenderPolicy, DrawsWithTheGpuWhenTheOverrideAsksForIt) {
  setenv("VEXO_RENDER", "gpu", 1);
  Client client;
  GskRenderer* renderer = renderer_of(client);
  // GTK's GL renderer (its header is not part of <gtk/gtk.h>).
  EXPECT_STREQ(G_OBJECT_TYPE_NAME(renderer), "GskGLRenderer");
  EXPECT_EQ(acceleration_of(client), WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  // The page is drawn either way.
  EXPECT_EQ(client.js("principal", "return document.title"), "Vexo Ingest");
}

// The lines the real executable writes about its decision, started with `environment`.
std::vector<std::string> decision_lines(const std::vector<std::pair<const char*, const char*>>& environment) {
  ClientProcess process([&] {
    for (const auto& [name, value] : environment) setenv(name, value, 1);
  });
  std::vector<unsigned long> windows;
  poll_until(
      [&] {
        windows = windows_titled("^Vexo Ingest$");
        return !process.running() || !windows.empty();
      },
      30s);
  EXPECT_EQ(windows.size(), 1U);
  if (!windows.empty()) press_keys_in(windows.front(), "ctrl+q");
  const ProcessResult result = process.wait(20s);
  EXPECT_EQ(result.exit_status, 0) << result.standard_error;
  std::vector<std::string> lines;
  std::istringstream text(result.standard_error);
  for (std::string line; std::getline(text, line);) {
    if (line.starts_with("vexo: desenho")) lines.push_back(line);
  }
  return lines;
}

TEST(RenderPolicy, WritesItsDecisionOnceOnStandardErrorOnlyWhenAskedTo) {
  EXPECT_TRUE(decision_lines({}).empty());
  EXPECT_TRUE(decision_lines({{"VEXO_DEBUG", "0"}}).empty());

  const auto automatic = decision_lines({{"VEXO_DEBUG", "1"}});
  ASSERT_EQ(automatic.size(), 1U);
  EXPECT_TRUE(automatic.front().starts_with("vexo: desenho pela CPU: o GL desta máquina é por software: "))
      << automatic.front();

  const auto forced = decision_lines({{"VEXO_DEBUG", "1"}, {"VEXO_RENDER", "gpu"}});
  ASSERT_EQ(forced.size(), 1U);
  EXPECT_TRUE(forced.front().starts_with("vexo: desenho pela GPU: forçado por VEXO_RENDER=gpu")) << forced.front();
}

// The colour the X server shows in the middle of the window (what is on the screen).
std::string colour_on_screen(GtkWindow* window) {
  const unsigned long id = x11_id(window);
  if (id == 0) return "";
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, id, &attributes)) return "";
  XImage* image = XGetImage(display, id, attributes.width / 2, attributes.height / 2, 1, 1, AllPlanes, ZPixmap);
  if (!image) return "";
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  char text[8];
  std::snprintf(text, sizeof text, "#%06lx", pixel & 0xffffff);
  return text;
}

TEST(FirstPaint, AWindowWhosePageHasNotPaintedShowsTheStartPagesBackground) {
  HttpServer server;
  server.route("/origem", [](const HttpRequest&) { return HttpResponse{.body = "<title>Origem</title>"}; });
  // A secondary window whose page never arrives: all it can show is what it shows before a page.
  server.route_raw("/lenta", [&server](int fd, const HttpRequest&) { hold_open(fd, server); });
  Client client;
  const std::string background =
      client.js("principal", "return getComputedStyle(document.documentElement).getPropertyValue('--fundo').trim()");
  ASSERT_EQ(background, "#0f1114");
  ASSERT_TRUE(client.load("principal", server.base() + "/origem"));
  client.js("principal", "window.open('/lenta', 'lenta')");
  ASSERT_TRUE(client.wait_until([&] { return client.window("jlenta") && x11_id(client.window("jlenta")) != 0; }));
  EXPECT_TRUE(client.wait_until([&] { return colour_on_screen(client.window("jlenta")) == background; }, 10s))
      << colour_on_screen(client.window("jlenta"));
}

}  // namespace
}  // namespace vexo::test
