/*
 * Copies the view's URI onto the view at each commit, as object data freed with it; a null view,
 * or one without track_committed_address or a commit so far, reads as an empty address.
 */
#include "gtk/page_address.h"

namespace vexo {
namespace {

constexpr char kCommittedKey[] = "vexo-committed-address";

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  g_object_set_data_full(G_OBJECT(view), kCommittedKey, g_strdup(uri ? uri : ""), g_free);
}

}  // namespace

void track_committed_address(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

std::string committed_address(WebKitWebView* view) {
  const auto* uri = view ? static_cast<const char*>(g_object_get_data(G_OBJECT(view), kCommittedKey)) : nullptr;
  return uri ? uri : "";
}

}  // namespace vexo
