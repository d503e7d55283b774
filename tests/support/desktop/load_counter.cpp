#include "support/desktop/load_counter.h"

namespace vexo::test {
namespace {

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer count) {
  if (event == WEBKIT_LOAD_FINISHED) ++*static_cast<int*>(count);
}

}  // namespace

LoadCounter::LoadCounter(WebKitWebView* view)
    : view_(view), handler_(g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &finished_)) {
  // The view may go with its window first: then there is nothing left to disconnect.
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

LoadCounter::~LoadCounter() {
  if (!view_) return;
  g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  g_signal_handler_disconnect(view_, handler_);
}

}  // namespace vexo::test
