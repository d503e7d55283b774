#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/probe.h"

namespace vexo {

// How long reading one answer may take; an answer the reader cannot finish in time is refused. The
// largest answers (10 MiB) take some 0.5 s here; the page's own deadline does not wait for this.
inline constexpr std::chrono::milliseconds kAnswerReadTimeLimit{2000};

// Judges the text of a role answer: exactly one JSON value with only JSON white space around it (no
// byte-order mark, no NUL byte anywhere), at most 256 containers around any value or member name, an
// object with a member named `papel` (null counts). Resolves with {"base": base, "papel": <that member,
// as written>}; a repeated member name keeps its first place and takes its last value. Linear time.
ProbeOutcome read_probe_answer(std::string base, std::string_view text);
ProbeOutcome read_probe_answer(std::string base, std::string_view text, std::chrono::steady_clock::time_point deadline);

}  // namespace vexo
