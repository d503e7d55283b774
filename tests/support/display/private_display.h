#pragma once

// An X server and a session bus of a program's own, for the tests and the benchmark: Xvfb, which
// draws with Mesa's software rasteriser as a machine without a GPU does, and a bus that starts no
// services on demand (desktop portals and accessibility services would only add processes, noise
// and start-up time).

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace vexo::test {

struct StartedProcess {
  pid_t pid = -1;
  std::string first_line;  // what it wrote first on standard output
};

// Xvfb with a 1920x1200 screen, as large as the largest window under test; its first line is the
// display number it picked itself (-displayfd), so parallel programs cannot race for one.
StartedProcess start_x_server();

// dbus-daemon with its configuration written into `folder`; its first line is the bus address.
StartedProcess start_session_bus(const std::filesystem::path& folder);

// Ends a process started above and waits for it.
void stop_process(pid_t pid);

}  // namespace vexo::test
