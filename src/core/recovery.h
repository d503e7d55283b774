#pragma once

#include <chrono>
#include <deque>

namespace vexo {

// How long a window waits before its `attempt`-th automatic try (counted from 0) to reach a server
// that did not answer: 1, 2, 4, 8 s, then 15 s for as long as the server stays away.
std::chrono::seconds retry_pause(int attempt);
inline constexpr std::chrono::seconds kLongestRetryPause{15};

// The deaths of one window's web process. A page that kills its renderer again and again is not
// reloaded for ever: three deaths within a minute and the window stops trying.
class RendererDeaths {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kMaxDeaths = 3;
  static constexpr std::chrono::seconds kWindow{60};

  // Counts a death at `now`; true when it makes kMaxDeaths within kWindow.
  bool count_and_check(Clock::time_point now);

 private:
  std::deque<Clock::time_point> recent_;  // never more than kMaxDeaths
};

}  // namespace vexo
