#include "gtk/session.h"

namespace vexo {
namespace {

// The engine's cookie database in the data folder. Until this client named it, the engine kept
// cookies in memory only and every login ended with the run.
constexpr char kCookieFile[] = "cookies.sqlite";

}  // namespace

std::filesystem::path data_folder_of(WebKitNetworkSession* session) {
  const char* folder =
      webkit_website_data_manager_get_base_data_directory(webkit_network_session_get_website_data_manager(session));
  return folder ? std::filesystem::path(folder) : std::filesystem::path();
}

void keep_cookies(WebKitNetworkSession* session) {
  WebKitCookieManager* cookies = webkit_network_session_get_cookie_manager(session);
  const std::filesystem::path folder = data_folder_of(session);
  if (!folder.empty()) {
    const std::string file = (folder / kCookieFile).string();
    webkit_cookie_manager_set_persistent_storage(cookies, file.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }
  webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY);
}

}  // namespace vexo
