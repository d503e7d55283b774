#pragma once

// Logins that last: the servers' cookies with a lifetime are kept in the web-view data folder, in the
// engine's own SQLite format, so a login survives a restart of the client; cookies without a
// lifetime end with the run, and deleting the data folder forgets them all, as in a browser.
// Third-party cookies are refused, first-party ones accepted, as a browser does by default.

#include <webkit/webkit.h>

#include <filesystem>

namespace vexo {

// Once, before the first page loads.
void keep_cookies(WebKitNetworkSession* session);

// The web-view data folder of the session, where the client also keeps its own small files.
std::filesystem::path data_folder_of(WebKitNetworkSession* session);

}  // namespace vexo
