#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vexo::bench {

// Every process a program under test runs as: the leader (started in a session of its own), its
// descendants, and whatever else joined its session (a helper that daemonised itself).
std::vector<pid_t> process_tree(pid_t leader);

// Proportional set size of those processes, summed over /proc/<pid>/smaps_rollup, in MiB; by
// process name as well (the engine's processes, Chromium's helpers). PSS divides a shared page
// among every process that maps it, on the whole machine: when other programs on the machine use
// the same libraries (tests of the same engine running beside the benchmark), the tree's PSS
// drops. So the tree's resident pages are also counted each once, wherever else they are mapped
// (what the tree holds as a whole; needs root to read page frame numbers, 0 otherwise).
struct Memory {
  double total_mib = 0;
  double unique_mib = 0;
  std::map<std::string, double> by_name_mib;
};
Memory tree_memory(pid_t leader);

// When each process of the tree but the leader started, in ms after the leader (to the kernel's
// clock tick), in order.
std::vector<std::pair<std::string, double>> tree_start_times(pid_t leader);

// CPU time (user and system) the processes of the tree have used so far, in seconds.
double tree_cpu_seconds(pid_t leader);

// Kills every process of the tree and waits until none is left.
void kill_tree(pid_t leader);

}  // namespace vexo::bench
