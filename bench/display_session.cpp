#include "bench/display_session.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace vexo::bench {
namespace {

// Starts `argv` and returns the first line it writes on standard output (the display number, the
// bus address).
pid_t spawn_reading_line(std::vector<std::string> argv, std::string& line) {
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
  close(fds[1]);
  line.clear();
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') line.push_back(c);
  close(fds[0]);
  if (line.empty()) throw std::runtime_error("could not start " + argv[0]);
  return pid;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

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

}  // namespace

DisplaySession::DisplaySession() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vexo-bench-bus-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  std::string number;
  // The screen is as large as the largest window under test, so that nothing is drawn off-screen.
  x_server_ = spawn_reading_line(
      {"Xvfb", "-displayfd", "1", "-screen", "0", "1920x1200x24", "-nolisten", "tcp", "-noreset"}, number);
  display_ = ":" + number;
  const std::string config = folder_ + "/session-bus.conf";
  std::ofstream(config) << kBusConfig;
  bus_ = spawn_reading_line({"dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"},
                            bus_address_);
}

DisplaySession::~DisplaySession() {
  stop(bus_);
  stop(x_server_);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace vexo::bench
