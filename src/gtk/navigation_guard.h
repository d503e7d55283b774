#pragma once

#include <webkit/webkit.h>

namespace vexo {

// Puts every navigation of the view's pages, and every address they open a window for, through
// the URL policy before the engine acts on it: schemes of the desktop's applications go to the
// desktop and the page stays where it was, the failure screen's buttons run their command, other
// schemes are refused. Window requests for web pages go on to the new-window handler (popups.h).
void guard_navigations(WebKitWebView* view);

}  // namespace vexo
