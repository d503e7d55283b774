/*
 * Starts the X server and the session bus as child processes and learns from the first line of
 * their output where to reach them. That line also shows that the server is up, so no polling is
 * needed. The caller owns the returned pid and ends the process with stop_process.
 */
#include "support/display/private_display.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <vector>

namespace vexo::test {
namespace {

// Names no service folders, so the bus has no services of its own to start on demand.
constexpr char kBusConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Starts `argv` with its standard output on a pipe and returns what it writes up to the first line
// break.
StartedProcess spawn_reading_line(std::vector<std::string> argv) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  // The parent must drop its write end, or the read below would not see the end of the pipe when
  // the child dies, and would block.
  close(fds[1]);
  StartedProcess started{pid, {}};
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') started.first_line.push_back(c);
  close(fds[0]);
  // An empty line means the program did not start or ended before writing. A failed fork ends here
  // too, as the pipe then has no writer.
  if (started.first_line.empty()) throw std::runtime_error("could not start " + argv[0]);
  return started;
}

}  // namespace

StartedProcess start_x_server() {
  // Xvfb picks a free display number itself and writes it to descriptor 1: "99" becomes display
  // ":99". With -noreset it keeps its state when the last client disconnects.
  return spawn_reading_line({"Xvfb", "-displayfd", "1", "-screen", "0", "1920x1200x24", "-nolisten", "tcp", "-noreset"});
}

StartedProcess start_session_bus(const std::filesystem::path& folder) {
  const std::filesystem::path config = folder / "session-bus.conf";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // daemon reads it.
  std::ofstream(config) << kBusConfig;
  // Without --nofork the daemon could move to another process, and the pid kept here would no
  // longer be its own.
  return spawn_reading_line({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address=1"});
}

void stop_process(pid_t pid) {
  // Covers the -1 of a process that was not started; kill would take -1 as every process it may
  // signal.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

}  // namespace vexo::test
