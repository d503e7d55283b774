#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

namespace vexo::bench {

struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
  std::string hex() const;  // "#rrggbb"
};

// A mapped top-level window on the benchmark's display.
struct ScreenWindow {
  unsigned long id = 0;
  pid_t pid = 0;  // _NET_WM_PID
  std::string title;
  int width = 0;
  int height = 0;
};

// What a window shows: the middle band of its picture (where pages put their content), sampled.
struct Picture {
  bool taken = false;
  double share_of(Rgb colour) const;  // fraction of the samples within a small distance of `colour`
  Rgb dominant;                       // the most common colour
  std::vector<Rgb> samples;
};

// The benchmark's own connection to the display, to watch the programs under test from outside:
// their windows' titles (what a task bar shows) and their pixels (what the operator sees).
class ScreenWatch {
 public:
  explicit ScreenWatch(const std::string& display);
  ~ScreenWatch();
  ScreenWatch(const ScreenWatch&) = delete;
  ScreenWatch& operator=(const ScreenWatch&) = delete;

  // Mapped top-level windows of the given processes, largest first.
  std::vector<ScreenWindow> windows_of(const std::vector<pid_t>& pids);
  Picture picture(const ScreenWindow& window);

 private:
  _XDisplay* display_ = nullptr;
};

}  // namespace vexo::bench
