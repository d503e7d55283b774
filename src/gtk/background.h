#pragma once

#include <chrono>
#include <functional>

namespace vexo {

// Work that may block (network) runs on a thread of its own; what it returns runs afterwards on the
// main loop, where every page and window object lives.
using MainLoopContinuation = std::function<void()>;
void run_off_main_loop(std::function<MainLoopContinuation()> work);

// Lets background work that is still running end before the process does, for at most `limit`.
void wait_for_background_work(std::chrono::milliseconds limit);

}  // namespace vexo
