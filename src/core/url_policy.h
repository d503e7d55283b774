#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace vexo {

// The one rule for every address a page hands the host. A page may ask for windows of the network
// (http, https) only; the start page may also open its own origin. Everything else (file:, data:,
// blob:, javascript:, about:, the local origin from a server's page, ...) is refused before any
// window is looked up: a load the host starts is not checked by the engine the way the page's own
// loads are, so the host must never start one the page could not.
struct OpenInWindow {
  std::string uri;    // the parsed address, serialised again: what the host loads
  std::string label;  // the secondary window that shows it
};
struct RefuseRequest {};
using WindowRequestDecision = std::variant<OpenInWindow, RefuseRequest>;

// `requested` is the address the page asked for; `requester_uri` the address of the document shown
// by the web view that asked (the top document: frames inside it count as that page).
WindowRequestDecision decide_window_request(std::string_view requested, std::string_view requester_uri);

// A download is saved only from the network (http, https, with a host), and never for the start
// page: it has nothing to download. `requester_uri` is the address of the document shown by the web
// view the download came from ("" when it came from a window that had shown nothing yet).
bool may_download(std::string_view requested, std::string_view requester_uri);

}  // namespace vexo
