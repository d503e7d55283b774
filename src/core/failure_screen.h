#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/failure_commands.h"
#include "core/failure_texts.h"

namespace vexo {

// The client's own screen for a page that could not be shown. The host renders it in place of the
// failed page, at the failed page's address: it is a document of the server's origin, never of the
// local origin, so it cannot reach the host's commands. Its buttons are the reserved addresses of
// failure_commands.h.

// The element whose text says when the next try comes; the host changes it as time passes.
inline constexpr std::string_view kRetryStatusId = "vexo-espera";

struct FailureScreen {
  FailureKind kind = FailureKind::Other;
  std::string failed_uri;
  std::string product_name;               // "Vexo Ingest"
  std::string role;                       // the build's role, for the accent colour
  std::span<const unsigned char> logo{};  // PNG of the build's logo; empty for none
  bool offers_other_server = false;       // the main window's "Escolher outro servidor"
  long retry_in_seconds = 0;              // when the first try comes (kinds that retry)
};

// The whole document, built from a fixed template in which every inserted value is escaped.
std::string failure_screen_html(const FailureScreen& screen);

// How the operator knows the server of `uri`: its host and port ("127.0.0.1:8080", "[::1]:9"),
// or the whole address when it names no host.
std::string server_name(std::string_view uri);

}  // namespace vexo
