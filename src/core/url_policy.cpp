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
  if (is_network_scheme(scheme)) return !or_empty(g_uri_get_host(uri)).empty();
  // The start page can reach the host's commands: only the start page itself may open it again.
  return is_local_origin_url(text) && is_local_origin_url(requester_uri);
}

}  // namespace

WindowRequestDecision decide_window_request(std::string_view requested, std::string_view requester_uri) {
  if (requested.find('\0') != std::string_view::npos) return RefuseRequest{};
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
  return is_network_scheme(or_empty(g_uri_get_scheme(uri.get()))) && !or_empty(g_uri_get_host(uri.get())).empty();
}

}  // namespace vexo
