#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "core/failure_commands.h"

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

// What becomes of a navigation in a window (a link, a form, a script setting its location).
// - The engine shows web pages (http, https) and the local origin, and keeps its own rules for
//   javascript:, data:, blob: and about: (the local scheme stays closed to remote pages there).
// - A few schemes of the desktop's own applications (mail, telephone, messages, VoIP calls) are
//   handed to the desktop, and only when the operator started the navigation: a page cannot open
//   another program by itself. Every other scheme is refused: file: and the schemes that reach
//   local files, shares, shells or other programs (smb:, sftp:, ssh:, ghelp:, ...) are never a
//   page's to choose, and the client's own vexo: is never handed out.
// - The failure screen's buttons (failure_commands.h) run their command, again only for the
//   operator's own click; the host checks that the view shows its failure screen.
struct ShowInEngine {};
struct HandToDesktop {
  std::string uri;  // parsed and serialised again: what the desktop gets
  std::string scheme;
};
struct RunFailureScreenCommand {
  FailureScreenCommand command;
};
struct RefuseNavigation {
  std::string scheme;  // lower case; "" when the address has none
};
using NavigationDecision = std::variant<ShowInEngine, HandToDesktop, RunFailureScreenCommand, RefuseNavigation>;

// `user_gesture` is the engine's word that the operator's click or key started the navigation.
NavigationDecision decide_navigation(std::string_view uri, bool user_gesture);

// A download is saved only from the network (http, https, with a host) or, for a server's page, from
// a file the page made itself (data:, blob:), and never for the start page: it has nothing to
// download. `requester_uri` is the address of the document shown by the web
// view the download came from ("" when it came from a window that had shown nothing yet).
bool may_download(std::string_view requested, std::string_view requester_uri);

}  // namespace vexo
