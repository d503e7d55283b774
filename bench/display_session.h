#pragma once

#include <sys/types.h>

#include <string>

namespace vexo::bench {

// The benchmark's own desktop: an X server (Xvfb, which draws with Mesa's software rasteriser, as
// a machine without a GPU does) and a session bus that starts no services. Every program under
// test runs in it, one at a time.
class DisplaySession {
 public:
  DisplaySession();
  ~DisplaySession();
  DisplaySession(const DisplaySession&) = delete;
  DisplaySession& operator=(const DisplaySession&) = delete;

  const std::string& display() const { return display_; }        // ":N"
  const std::string& bus_address() const { return bus_address_; }

 private:
  std::string folder_;
  std::string display_;
  std::string bus_address_;
  pid_t x_server_ = -1;
  pid_t bus_ = -1;
};

}  // namespace vexo::bench
