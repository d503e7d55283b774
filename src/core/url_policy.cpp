#include "core/url_policy.h"

#include <glib.h>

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

}  // namespace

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

}  // namespace vexo
