/*
 * Maps the failure screen's two reserved link addresses to commands; any other string gives
 * nullopt.
 */
#include "core/failure_commands.h"

namespace vexo {

std::optional<FailureScreenCommand> failure_screen_command(std::string_view uri) {
  if (uri == kRetryNowAddress) return FailureScreenCommand::RetryNow;
  if (uri == kChooseServerAddress) return FailureScreenCommand::ChooseServer;
  return std::nullopt;
}

}  // namespace vexo
