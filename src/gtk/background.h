#pragma once

#include <functional>

namespace vexo {

// Work that may block (the disk, the network) runs on one of GLib's task threads, whose number GLib
// bounds; what it returns runs afterwards on the main loop, where every page and window object
// lives. Nothing waits for such work when the program ends.
using MainLoopContinuation = std::function<void()>;
void run_off_main_loop(std::function<MainLoopContinuation()> work);

}  // namespace vexo
