#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bench/display_session.h"
#include "bench/pages.h"
#include "bench/process_tree.h"
#include "bench/programs.h"
#include "bench/screen_watch.h"

namespace vexo::bench {

// One start of a program, timed from the moment it was started.
struct StartRun {
  bool ok = false;
  std::string failure;
  double title_ms = -1;  // the window's title is the page's
  double paint_ms = -1;  // the window shows the page's pixels
  Memory memory;         // of the whole process tree, 2 s after the paint
  double idle_cpu_percent = -1;  // of one core, over 10 s after that (when asked for)
  std::vector<std::pair<std::string, double>> process_starts;  // after the first process, ms
  double requested_ms = -1;  // the server's first screen was asked for (when a site is watched)
  // The colours the window showed (most common one in its middle) before the page's, in order,
  // with when each was first seen.
  std::vector<std::pair<std::string, double>> colours_before_paint;
};

// One run of the cycles page: the tree's memory at each of the page's pauses.
struct CyclesRun {
  bool ok = false;
  std::string failure;
  std::vector<std::pair<std::string, Memory>> at_pause;  // page title, memory 2 s into the pause
};

class Scenarios {
 public:
  Scenarios(const DisplaySession& session, std::filesystem::path logs);

  // Starts `program` with `profile`, opening `url`, and waits until its window shows `look`.
  // With `site`, also when the program asked it for its first screen.
  StartRun start(const Program& program, const Profile& profile, const std::string& url, const PageLook& look,
                 bool measure_idle = false, const Site* site = nullptr);
  CyclesRun cycles(const Program& program, const Profile& profile, const std::string& url);
  // Where the standard output and error of the latest run went.
  const std::filesystem::path& last_log() const { return last_log_; }

 private:
  std::filesystem::path next_log(const Program& program);

  const DisplaySession& session_;
  ScreenWatch screen_;
  std::filesystem::path logs_;
  std::filesystem::path last_log_;
  int runs_ = 0;
};

}  // namespace vexo::bench
