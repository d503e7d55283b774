/*
 * Recognises local-origin addresses by exact, case-sensitive prefix and returns what follows the
 * origin.
 */
#include "core/local_origin.h"

namespace vexo {

std::optional<std::string_view> local_request_target(std::string_view uri) {
  if (!uri.starts_with(kLocalOrigin)) return std::nullopt;
  std::string_view rest = uri.substr(kLocalOrigin.size());
  // "vexo://localhost.evil/" and "vexo://localhost:1/" are other origins.
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') return std::nullopt;
  // A view into the caller's string, valid only as long as that is.
  return rest;
}

bool is_local_origin_url(std::string_view uri) { return local_request_target(uri).has_value(); }

}  // namespace vexo
