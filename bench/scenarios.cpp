/*
 * Runs one program at a time on the benchmark's display and measures it from outside, by polling
 * its windows. start watches for the expected title and page colour, then samples memory, process
 * start times and, on request, idle CPU. cycles follows a page that announces its steps through
 * window titles and samples memory at each one. Both launch into a fresh log, record a failure
 * text when the program ends or a limit passes, and finish with end_run on every such path, so
 * that the next run begins on a quiet machine.
 */
#include "bench/scenarios.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace vexo::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A page counts as painted once this share of the window's middle shows its colour.
constexpr double kPaintedShare = 0.05;
constexpr auto kStartLimit = 40s;
constexpr auto kSettle = 2s;
constexpr auto kRestSettle = 15s;
constexpr auto kIdleSpan = 10s;
constexpr auto kCyclesLimit = 15min;
constexpr auto kQuiet = 300ms;

// Ends the run so that it leaves nothing to the next one: no process, and no file data still
// being written out (a first start writes a whole profile).
void end_run(pid_t pid) {
  // The processes go first, so that none can write more data after sync has flushed it.
  kill_tree(pid);
  sync();
  std::this_thread::sleep_for(kQuiet);
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Signal 0 delivers nothing and just tests that the pid exists. It also succeeds for an ended
// child that was not waited for, so the tree is asked as well.
bool alive(pid_t pid) { return !process_tree(pid).empty() && kill(pid, 0) == 0; }

}  // namespace

Scenarios::Scenarios(const DisplaySession& session, std::filesystem::path logs)
    : session_(session), screen_(session.display()), logs_(std::move(logs)) {
  std::filesystem::create_directories(logs_);
}

// Characters other than letters and digits become dashes: the third run of "bare window" logs to
// 3-bare-window.log. The counter keeps repeated runs of a program apart, as spawn appends to its
// log.
std::filesystem::path Scenarios::next_log(const Program& program) {
  std::string name = program.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
  }
  last_log_ = logs_ / (std::to_string(++runs_) + "-" + name + ".log");
  return last_log_;
}

StartRun Scenarios::start(const Program& program, const Profile& profile, const std::string& url,
                          const PageLook& look, bool measure_idle, const Site* site) {
  StartRun run;
  // Taken before launch, so the times include creating the process and loading the program.
  const auto started = Clock::now();
  const pid_t pid = launch(program, profile, session_, url, next_log(program));
  // Every program here draws its windows from its first process.
  const std::vector<pid_t> window_owner{pid};
  Clock::time_point painted;
  // Title and paint may come in either order; each is recorded once, and the loop ends when both
  // are known.
  while (run.title_ms < 0 || run.paint_ms < 0) {
    if (Clock::now() - started > kStartLimit) {
      run.failure = "no paint within the limit";
      break;
    }
    const auto windows = screen_.windows_of(window_owner);
    if (windows.empty()) {
      if (!alive(pid)) {
        run.failure = "the program ended";
        break;
      }
      std::this_thread::sleep_for(2ms);
      continue;
    }
    const ScreenWindow& window = windows.front();
    if (run.title_ms < 0 && window.title == look.title) run.title_ms = ms_since(started);
    if (run.paint_ms < 0) {
      const Picture picture = screen_.picture(window);
      if (!picture.taken) {
        // The window went away between the two requests; look again.
      } else if (picture.share_of(look.colour) >= kPaintedShare) {
        run.paint_ms = ms_since(started);
        painted = Clock::now();
      } else if (run.colours_before_paint.empty() || run.colours_before_paint.back().first != picture.dominant.hex()) {
        // A colour is noted when it differs from the last one noted, so white, white, grey, white
        // is stored as white, grey, white.
        run.colours_before_paint.emplace_back(picture.dominant.hex(), ms_since(started));
      }
    }
    std::this_thread::sleep_for(2ms);
  }
  if (run.failure.empty()) {
    if (site) {
      // Asking for requests after started keeps those of earlier runs out.
      if (const auto requested = site->root_requested_after(started)) {
        run.requested_ms = std::chrono::duration<double, std::milli>(*requested - started).count();
      }
    }
    // Counted from the paint, not from now, so a title that arrives late does not delay the memory
    // sample by the same amount.
    std::this_thread::sleep_until(painted + kSettle);
    run.memory = tree_memory(pid);
    run.process_starts = tree_start_times(pid);
    if (measure_idle) {
      const double before = tree_cpu_seconds(pid);
      std::this_thread::sleep_for(kIdleSpan);
      const double used = tree_cpu_seconds(pid) - before;
      // 0.25 s of CPU over the 10 s span gives 2.5 %. The time is summed over the tree, so several
      // busy cores can exceed 100 %.
      run.idle_cpu_percent = 100.0 * used / std::chrono::duration<double>(kIdleSpan).count();
    }
    run.ok = true;
  }
  end_run(pid);
  return run;
}

CyclesRun Scenarios::cycles(const Program& program, const Profile& profile, const std::string& url) {
  CyclesRun run;
  const auto started = Clock::now();
  const pid_t pid = launch(program, profile, session_, url, next_log(program));
  const std::vector<pid_t> window_owner{pid};
  std::string last;
  while (true) {
    if (Clock::now() - started > kCyclesLimit) {
      run.failure = "the page did not finish within the limit (last title: " + last + ")";
      break;
    }
    if (!alive(pid)) {
      run.failure = "the program ended (last title: " + last + ")";
      break;
    }
    std::string marker;
    for (const ScreenWindow& window : screen_.windows_of(window_owner)) {
      const std::string& title = window.title;
      if (title.starts_with(kCyclesPausePrefix) || title == kFiveOpen || title == kFiveClosed || title == kRest ||
          title == kCyclesDone) {
        marker = title;
      }
    }
    // The title stays up while the page pauses; comparing with last keeps one pause from being
    // measured twice.
    if (marker.empty() || marker == last) {
      std::this_thread::sleep_for(20ms);
      continue;
    }
    last = marker;
    if (marker == kCyclesDone) {
      run.ok = true;
      break;
    }
    // The wait lets memory settle before the sample, and the rest step gets 15 s instead of 2. The
    // done title leaves the loop above and is never sampled.
    std::this_thread::sleep_for(marker == kRest ? kRestSettle : kSettle);
    run.at_pause.emplace_back(marker, tree_memory(pid));
  }
  end_run(pid);
  return run;
}

}  // namespace vexo::bench
