#pragma once

#include <string>
#include <string_view>

#include "core/probe.h"

namespace vexo {

// Judges the text of a role answer: exactly one JSON value with only white space around it, an object
// with a member named `papel` (null counts). Resolves with {"base": base, "papel": <that member>}.
ProbeOutcome read_probe_answer(std::string base, std::string_view text);

}  // namespace vexo
