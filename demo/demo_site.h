#pragma once

// The pages of the demo Ingest server: the role answer at "/api/papel" and a few operator screens
// that exercise what the client does with pages (titles, named targets, "_blank" links, window.open
// with names and window features). Tests that need a believable server can install it too.

#include "support/net/http_server.h"

namespace vexo::demo {

inline constexpr char kDemoRole[] = "ingest";

void install_demo_site(test::HttpServer& server);

}  // namespace vexo::demo
