#include "support/desktop/desktop_session.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "build_info.h"
#include "gtk/locale.h"

namespace vexo::test {
namespace {

// The client asks for Portuguese texts at the very start of its process, before any thread exists.
// A test process starts threads (its HTTP servers) before the client it runs in-process, so it asks
// as it loads, the same way; the client's own call then finds nothing left to change.
[[maybe_unused]] const bool portuguese_texts = (use_portuguese_texts(), true);

std::filesystem::path make_temporary_root() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vexo-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// Starts `argv` with its standard output on a pipe and returns what it writes up to the first line
// break: the X display number, or the bus address.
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

}  // namespace

DesktopSession::DesktopSession() : root_(make_temporary_root()) {
  for (const char* folder : {"data", "cache", "config", "runtime"}) std::filesystem::create_directories(root_ / folder);
  std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all);
  setenv("XDG_DATA_HOME", data_home().c_str(), 1);
  setenv("XDG_CACHE_HOME", cache_home().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
  setenv("GDK_BACKEND", "x11", 1);
  // No desktop portals or accessibility bus in a test desktop: they only add start-up noise.
  setenv("GTK_USE_PORTAL", "0", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  unsetenv("WAYLAND_DISPLAY");
  // Tests must not depend on a proxy the machine may have configured.
  for (const char* proxy : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    unsetenv(proxy);
  setenv("NO_PROXY", "*", 1);
  start_x_server();
  start_session_bus();
}

DesktopSession::~DesktopSession() {
  stop(bus_);
  stop(x_server_);
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void DesktopSession::start_x_server() {
  // -displayfd picks a free display number itself, so parallel tests cannot race for one.
  std::string number;
  x_server_ = spawn_reading_line(
      {"Xvfb", "-displayfd", "1", "-screen", "0", "1920x1200x24", "-nolisten", "tcp", "-noreset"}, number);
  display_ = ":" + number;
  setenv("DISPLAY", display_.c_str(), 1);
}

// A session bus that starts no services on demand: desktop portals and accessibility services
// would only add processes, noise and start-up time to every test.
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

void DesktopSession::start_session_bus() {
  const std::filesystem::path config = root_ / "session-bus.conf";
  std::ofstream(config) << kBusConfig;
  std::string address;
  bus_ = spawn_reading_line({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address=1"},
                            address);
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

std::filesystem::path DesktopSession::client_data_dir() const { return data_home() / build::kAppId; }

DesktopSession& desktop() {
  static DesktopSession session;
  return session;
}

}  // namespace vexo::test
