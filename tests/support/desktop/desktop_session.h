#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace vexo::test {

// A private desktop for one test process: its own X server (Xvfb), its own session bus and its own
// empty data, cache, config and runtime folders. The environment of this process (and of every
// process it starts) points at them, so clients of parallel tests never meet.
class DesktopSession {
 public:
  DesktopSession();
  ~DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path data_home() const { return root_ / "data"; }
  std::filesystem::path cache_home() const { return root_ / "cache"; }
  // The web views' data folder of the client, under data_home().
  std::filesystem::path client_data_dir() const;
  std::string display() const { return display_; }

 private:
  void start_x_server();
  void start_session_bus();

  std::filesystem::path root_;
  std::string display_;
  pid_t x_server_ = -1;
  pid_t bus_ = -1;
};

// The desktop of this test process, started on first use and stopped when the process ends.
DesktopSession& desktop();

}  // namespace vexo::test
