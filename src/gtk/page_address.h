#pragma once

#include <webkit/webkit.h>

#include <string>

namespace vexo {

// The address of the document a web view has committed to showing. The view's own URI changes as
// soon as a load starts, while the previous document still runs; decisions about what the page
// that asks may do are made on the committed one.
void track_committed_address(WebKitWebView* view);
std::string committed_address(WebKitWebView* view);  // "" before the first commit

}  // namespace vexo
