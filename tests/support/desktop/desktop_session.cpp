#include "support/desktop/desktop_session.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "build_info.h"
#include "gtk/locale.h"
#include "support/display/private_display.h"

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
  stop_process(bus_);
  stop_process(x_server_);
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void DesktopSession::start_x_server() {
  const StartedProcess x_server = vexo::test::start_x_server();
  x_server_ = x_server.pid;
  display_ = ":" + x_server.first_line;
  setenv("DISPLAY", display_.c_str(), 1);
}

void DesktopSession::start_session_bus() {
  const StartedProcess bus = vexo::test::start_session_bus(root_);
  bus_ = bus.pid;
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.first_line.c_str(), 1);
}

std::filesystem::path DesktopSession::client_data_dir() const { return data_home() / build::kAppId; }

DesktopSession& desktop() {
  static DesktopSession session;
  return session;
}

}  // namespace vexo::test
