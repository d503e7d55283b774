#include "bench/display_session.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "support/display/private_display.h"

namespace vexo::bench {

DisplaySession::DisplaySession() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vexo-bench-bus-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  // The screen is as large as the largest window under test, so that nothing is drawn off-screen.
  const test::StartedProcess x_server = test::start_x_server();
  x_server_ = x_server.pid;
  display_ = ":" + x_server.first_line;
  const test::StartedProcess bus = test::start_session_bus(folder_);
  bus_ = bus.pid;
  bus_address_ = bus.first_line;
}

DisplaySession::~DisplaySession() {
  test::stop_process(bus_);
  test::stop_process(x_server_);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace vexo::bench
