#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace vexo {

// A thin line in the build's accent colour along the top of the page, right under the menu bar,
// that grows while the page loads. It appears only when a load lasts more than a moment and goes
// away when the load ends, so quick loads show nothing. It lies over the page: showing it never
// moves the page.
void attach_progress_line(GtkApplication* app, GtkOverlay* overlay, WebKitWebView* view);

}  // namespace vexo
