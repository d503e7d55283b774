/*
 * Answers requests for the client's own URI scheme from assets embedded in the program.
 * Registration hands WebKit a callback together with a small heap record that refers to the asset
 * table. For each request the address is resolved to a target, looked up in that table, and
 * answered with a memory stream or a not-found error.
 */
#include "gtk/local_scheme.h"

#include <string>

#include "core/local_origin.h"
#include "gtk/gobject.h"

namespace vexo {
namespace {

// Only a view of the table is kept, so the array behind the span must outlive the web context's
// use of the scheme.
struct SchemeData {
  std::span<const AssetEntry> assets;
};

void finish_not_found(WebKitURISchemeRequest* request) {
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

// Every request is finished exactly once: with an asset, or with an error for other hosts.
void answer_request(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto* data = static_cast<const SchemeData*>(user_data);
  const auto target = local_request_target(webkit_uri_scheme_request_get_uri(request));
  // An address that yields no target gets an empty asset, and the test below treats empty content
  // as not found, so a zero-byte file is answered that way too.
  const ServedAsset asset = target ? serve_asset(data->assets, *target) : ServedAsset{};
  if (asset.content.empty()) {
    finish_not_found(request);
    return;
  }
  // The embedded bytes live as long as the program, so the stream need not copy them.
  auto stream = GObjectPtr<GInputStream>::adopt(
      g_memory_input_stream_new_from_data(asset.content.data(), static_cast<gssize>(asset.content.size()), nullptr));
  auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(asset.content.size())));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), std::string(asset.content_type).c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_local_scheme(WebKitWebContext* context, std::span<const AssetEntry> assets) {
  const std::string scheme(kLocalScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), answer_request, new SchemeData{assets},
                                         delete_user_data<SchemeData>);
  webkit_security_manager_register_uri_scheme_as_local(webkit_web_context_get_security_manager(context),
                                                       scheme.c_str());
}

}  // namespace vexo
