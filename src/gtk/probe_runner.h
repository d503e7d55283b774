#pragma once

#include <functional>
#include <string>

#include "core/probe.h"

namespace vexo {

// Probes that may run at once; one more is refused at once with "Muitas consultas ao mesmo tempo…".
inline constexpr int kMaxRunningProbes = 4;

// The longest a page waits for a probe's answer: its 3 s limit, and time to read what came.
inline constexpr unsigned kProbeAnswerDeadlineMs = 3500;

// Runs the server probe for `endereco` on a worker thread and calls `answer` on the main loop with
// its outcome, exactly once: at once when the probe is refused, at the latest kProbeAnswerDeadlineMs
// after this call (with the time-limit text, if the worker has not answered by then; a later answer
// is dropped, and the worker keeps its place until it really ends). Call on the main loop.
void run_probe(std::string endereco, std::function<void(const ProbeOutcome&)> answer);

// For the end of the process: probes still running end as soon as they can. Nothing waits for them.
void stop_probes();

}  // namespace vexo
