/*
 * Starts the desktop's application for an address and reports a failed launch when the result
 * arrives.
 */
#include "gtk/desktop_launcher.h"

#include <cstdio>
#include <memory>

#include "core/failure_texts.h"
#include "gtk/gobject.h"

namespace vexo {
namespace {

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  // Takes back the copy made by open_on_desktop, so it is freed whether or not the launch
  // succeeded.
  const std::unique_ptr<std::string> scheme(static_cast<std::string*>(data));
  GError* raw_error = nullptr;
  const bool launched = g_app_info_launch_default_for_uri_finish(result, &raw_error);
  const GErrorPtr error(raw_error);
  if (!launched) std::fprintf(stderr, "%s\n", no_desktop_application_line(*scheme).c_str());
}

}  // namespace

void open_on_desktop(GtkWidget* from, const std::string& uri, const std::string& scheme) {
  auto context = GObjectPtr<GdkAppLaunchContext>::adopt(gdk_display_get_app_launch_context(gtk_widget_get_display(from)));
  // The scheme is copied to the heap because the caller's string may be gone before the callback
  // runs.
  g_app_info_launch_default_for_uri_async(uri.c_str(), G_APP_LAUNCH_CONTEXT(context.get()), nullptr, on_launched,
                                          new std::string(scheme));
}

}  // namespace vexo
