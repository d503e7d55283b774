/*
 * Paces reconnection attempts and limits renderer reloads, working only from the attempt number
 * and times the caller passes in.
 */
#include "core/recovery.h"

#include <algorithm>

namespace vexo {

std::chrono::seconds retry_pause(int attempt) {
  if (attempt <= 0) return std::chrono::seconds(1);
  if (attempt >= 4) return kLongestRetryPause;
  return std::min(kLongestRetryPause, std::chrono::seconds(1L << attempt));
}

bool RendererDeaths::count_and_check(Clock::time_point now) {
  while (!recent_.empty() && now - recent_.front() >= kWindow) recent_.pop_front();
  // Deaths at 0, 30 and 59 s give true; at 0, 30 and 60 s the first has expired.
  recent_.push_back(now);
  if (recent_.size() > static_cast<std::size_t>(kMaxDeaths)) recent_.pop_front();
  return recent_.size() == static_cast<std::size_t>(kMaxDeaths);
}

}  // namespace vexo
