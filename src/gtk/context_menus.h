#pragma once

#include <webkit/webkit.h>

namespace vexo {

// Trims every context menu of the view's pages to what an operator uses, with the client's own
// Portuguese texts (core/context_menu_model.h); a menu left with nothing is not shown.
void trim_context_menus(WebKitWebView* view);

}  // namespace vexo
