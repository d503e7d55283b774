#pragma once

#include <functional>
#include <string>

#include "core/probe.h"

namespace vexo {

// Runs the server probe for `endereco` off the main loop and calls `answer` on the main loop with
// its outcome, exactly once.
void run_probe(std::string endereco, std::function<void(const ProbeOutcome&)> answer);

}  // namespace vexo
