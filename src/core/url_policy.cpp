#include "core/url_policy.h"

#include <glib.h>

#include <array>
#include <algorithm>

#include "core/local_origin.h"
#include "core/parsed_uri.h"
#include "core/window_label.h"

namespace vexo {
namespace {

bool is_network_scheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

bool may_open(const ParsedUri& uri, const std::string& text, std::string_view requester_uri) {
  if (is_network_scheme(uri.scheme())) {
    // GUri ends the user part at the first "@", a browser at the last: "http://a@b@/x" has the host
    // "b@" here and none for the engine. A host never holds an "@", so such an address is refused.
    return !uri.host().empty() && uri.host().find('@') == std::string_view::npos;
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
  const auto uri = ParsedUri::parse(text);
  if (!uri) return RefuseNavigation{std::move(scheme)};
  return HandToDesktop{uri->serialised(), std::move(scheme)};
}

}  // namespace

NavigationDecision decide_navigation(std::string_view uri, bool user_gesture) {
  if (uri.find('\0') != std::string_view::npos) return RefuseNavigation{};
  const std::string text(uri);
  if (const auto command = failure_screen_command(text)) {
    if (!user_gesture) return RefuseNavigation{std::string(kFailureScreenScheme)};
    return RunFailureScreenCommand{*command};
  }
  const char* peeked = g_uri_peek_scheme(text.c_str());  // interned, in lower case
  std::string scheme = peeked ? peeked : "";
  if (one_of(kEngineSchemes, scheme)) return ShowInEngine{};
  if (!user_gesture || !one_of(kDesktopSchemes, scheme)) return RefuseNavigation{std::move(scheme)};
  return hand_to_desktop(text, std::move(scheme));
}

WindowRequestDecision decide_window_request(std::string_view requested, std::string_view requester_uri) {
  if (!is_printable_ascii(requested)) return RefuseRequest{};
  const auto uri = ParsedUri::parse(requested);
  if (!uri) return RefuseRequest{};
  std::string parsed = uri->serialised();
  if (!may_open(*uri, parsed, requester_uri)) return RefuseRequest{};
  return OpenInWindow{std::move(parsed), secondary_window_label_for_path(uri->path())};
}

bool may_download(std::string_view requested, std::string_view requester_uri) {
  if (is_local_origin_url(requester_uri)) return false;
  const auto uri = ParsedUri::parse(requested);
  if (!uri) return false;
  if (is_network_scheme(uri->scheme())) return !uri->host().empty();
  // A file a server's page made itself (an export): its bytes are the page's own.
  if (uri->scheme() == "data" || uri->scheme() == "blob") {
    const auto page = ParsedUri::parse(requester_uri);
    return page && is_network_scheme(page->scheme());
  }
  return false;
}

}  // namespace vexo
