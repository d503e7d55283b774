#pragma once

#include <memory>
#include <string>

#include "gtk/shell.h"

namespace vexo {

inline constexpr int kExitStartupFailed = 101;

// Creates the generated configuration on a thread of its own with an 8 MiB stack, as the embedded
// asset table may be expanded there. Writes the diagnostic and returns false on failure.
bool make_config_on_thread(GeneratedConfig& config);

// Everything start-up does before the event loop runs: the Portuguese message language, the four
// hooks, the configuration and the built application. On failure the diagnostic line is written and nothing is returned.
std::unique_ptr<Shell> build_client();

// The whole program: builds the client and runs its event loop; returns the exit status.
int run_client();

}  // namespace vexo
