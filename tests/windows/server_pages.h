#pragma once

// Server pages for the secondary-window tests, served by a real HTTP server on 127.0.0.1.

#include <string>

#include "support/net/http_server.h"

namespace vexo::test {

// Every path under /alvo/ answers a small page titled "Alvo <rest of the path>" that counts its own
// loads in sessionStorage ("cargas").
void serve_target_pages(HttpServer& server);

// The page's own click listeners (one on the document, one on each link, both after the page
// script's) record each click in window.cliques: {link id, whether its default action was
// cancelled by then, where it was heard}.
std::string click_recorder_script();

}  // namespace vexo::test
