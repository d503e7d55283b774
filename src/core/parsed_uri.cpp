/*
 * Wraps GLib's GUri in a move-only owner that releases its reference on destruction. A ParsedUri
 * comes only from a successful parse(), so the accessors need no null check on it; the views they
 * return last only as long as the GUri.
 */
#include "core/parsed_uri.h"

#include <glib.h>

namespace vexo {
namespace {

std::string_view or_empty(const char* text) { return text ? std::string_view(text) : std::string_view(); }

}  // namespace

void ParsedUri::Unref::operator()(GUri* uri) const { g_uri_unref(uri); }

std::optional<ParsedUri> ParsedUri::parse(std::string_view text, bool decode) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  // A string_view need not end in NUL, which g_uri_parse requires.
  const std::string copy(text);
  GUri* uri = g_uri_parse(copy.c_str(), decode ? G_URI_FLAGS_NONE : G_URI_FLAGS_ENCODED, nullptr);
  if (!uri) return std::nullopt;
  return ParsedUri(uri);
}

std::string_view ParsedUri::scheme() const { return or_empty(g_uri_get_scheme(uri_.get())); }

std::string_view ParsedUri::host() const { return or_empty(g_uri_get_host(uri_.get())); }

int ParsedUri::port() const { return g_uri_get_port(uri_.get()); }

std::string_view ParsedUri::path() const { return or_empty(g_uri_get_path(uri_.get())); }

bool ParsedUri::has_user_information() const { return g_uri_get_userinfo(uri_.get()) != nullptr; }

std::string ParsedUri::serialised() const {
  char* text = g_uri_to_string(uri_.get());
  // GLib allocates the text, so it is copied before being freed.
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

}  // namespace vexo
