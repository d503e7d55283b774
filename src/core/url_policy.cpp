#include "core/url_policy.h"

#include <glib.h>

#include <array>
#include <algorithm>
#include <memory>

#include "core/local_origin.h"
#include "core/window_label.h"

namespace vexo {
namespace {

using UriPtr = std::unique_ptr<GUri, decltype(&g_uri_unref)>;

std::string_view or_empty(const char* text) { return text ? std::string_view(text) : std::string_view(); }

std::string serialised(GUri* uri) {
  char* text = g_uri_to_string(uri);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

bool is_network_scheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

bool may_open(GUri* uri, const std::string& text, std::string_view requester_uri) {
  const std::string_view scheme = or_empty(g_uri_get_scheme(uri));  // GUri gives it in lower case
  if (is_network_scheme(scheme)) {
    // GUri ends the user part at the first "@", a browser at the last: "http://a@b@/x" has the host
    // "b@" here and none for the engine. A host never holds an "@", so such an address is refused.
    const std::string_view host = or_empty(g_uri_get_host(uri));
    return !host.empty() && host.find('@') == std::string_view::npos;
  }
  // The start page can reach the host's commands: only the start page itself may open it again.
  return is_local_origin_url(text) && is_local_origin_url(requester_uri);
}

// The engine hands over addresses serialised as printable ASCII (escapes, punycode); anything else
// did not come from it as a plain address.
bool is_printable_ascii(std::string_view text) {
  for (const char c : text) {
    if (c <= 0x20 || c >= 0x7F) return false;
  }
  return !text.empty();
}

// The engine's own schemes; the local scheme is checked by the engine (registered as local).
constexpr std::array<std::string_view, 7> kEngineSchemes{"http", "https", "about", "data", "blob", "javascript",
                                                        kLocalScheme};
// Desktop applications that only start a message or a call, which the operator then sees and sends.
constexpr std::array<std::string_view, 5> kDesktopSchemes{"mailto", "tel", "sms", "sip", "sips"};
// Longer addresses are not handed to another program (a mail body in a link is far shorter).
constexpr std::size_t kMaxHandedAddress = 8192;

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& schemes, std::string_view scheme) {
  return std::find(schemes.begin(), schemes.end(), scheme) != schemes.end();
}

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

NavigationDecision hand_to_desktop(const std::string& text, std::string scheme) {
  if (text.size() > kMaxHandedAddress || has_control_character(text)) return RefuseNavigation{std::move(scheme)};
  UriPtr uri(g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr), g_uri_unref);
  if (!uri) return RefuseNavigation{std::move(scheme)};
  return HandToDesktop{serialised(uri.get()), std::move(scheme)};
}

}  // namespace

NavigationDecision decide_navigation(std::string_view uri, bool user_gesture) {
  if (uri.find('\0') != std::string_view::npos) return RefuseNavigation{};
  const std::string text(uri);
  if (const auto command = failure_screen_command(text)) {
    if (!user_gesture) return RefuseNavigation{std::string(kFailureScreenScheme)};
    return RunFailureScreenCommand{*command};
  }
  std::string scheme(or_empty(g_uri_peek_scheme(text.c_str())));  // interned, in lower case
  if (one_of(kEngineSchemes, scheme)) return ShowInEngine{};
  if (!user_gesture || !one_of(kDesktopSchemes, scheme)) return RefuseNavigation{std::move(scheme)};
  return hand_to_desktop(text, std::move(scheme));
}

WindowRequestDecision decide_window_request(std::string_view requested, std::string_view requester_uri) {
  if (!is_printable_ascii(requested)) return RefuseRequest{};
  const std::string text(requested);
  UriPtr uri(g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr), g_uri_unref);
  if (!uri) return RefuseRequest{};
  std::string parsed = serialised(uri.get());
  if (!may_open(uri.get(), parsed, requester_uri)) return RefuseRequest{};
  std::string label = secondary_window_label_for_path(or_empty(g_uri_get_path(uri.get())));
  return OpenInWindow{std::move(parsed), std::move(label)};
}

bool may_download(std::string_view requested, std::string_view requester_uri) {
  if (requested.find('\0') != std::string_view::npos || is_local_origin_url(requester_uri)) return false;
  const std::string text(requested);
  UriPtr uri(g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr), g_uri_unref);
  if (!uri) return false;
  const std::string_view scheme = or_empty(g_uri_get_scheme(uri.get()));
  if (is_network_scheme(scheme)) return !or_empty(g_uri_get_host(uri.get())).empty();
  // A file a server's page made itself (an export): its bytes are the page's own.
  if (scheme == "data" || scheme == "blob") {
    const std::string requester(requester_uri);
    UriPtr page(g_uri_parse(requester.c_str(), G_URI_FLAGS_ENCODED, nullptr), g_uri_unref);
    return page && is_network_scheme(or_empty(g_uri_get_scheme(page.get())));
  }
  return false;
}

}  // namespace vexo
