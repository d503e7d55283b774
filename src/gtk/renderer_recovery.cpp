#include "gtk/renderer_recovery.h"

#include <string>

#include "core/recovery.h"
#include "gtk/load_failures.h"

namespace vexo {
namespace {

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  // The client itself never ends a web process; one ended through the API is not a failure.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto* deaths = static_cast<RendererDeaths*>(data);
  if (deaths->count_and_check(RendererDeaths::Clock::now())) {
    show_screen_stopped(view);
    return;
  }
  // A load of the same address, not a reload: after a death the engine answers a reload from what
  // it kept of the old page, and the page must really come again.
  const char* uri = webkit_web_view_get_uri(view);
  if (uri && *uri) webkit_web_view_load_uri(view, std::string(uri).c_str());
}

}  // namespace

void recover_from_renderer_deaths(WebKitWebView* view) {
  g_signal_connect_data(view, "web-process-terminated", G_CALLBACK(on_terminated), new RendererDeaths(),
                        [](gpointer data, GClosure*) { delete static_cast<RendererDeaths*>(data); },
                        G_CONNECT_DEFAULT);
}

}  // namespace vexo
