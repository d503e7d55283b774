/*
 * Finds all the processes that belong to one started program and measures or kills them, using
 * /proc. tree_stats takes a snapshot of the process table and picks the members by session and
 * parentage; the public functions build on it. Each call takes a new snapshot, so two calls can
 * see different members while the program runs. A process that vanishes midway is left out or adds
 * nothing.
 */
#include "bench/process_tree.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <unordered_set>

#include <chrono>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace vexo::bench {
namespace {

// One process as /proc/<pid>/stat describes it. Ticks are counted in sysconf(_SC_CLK_TCK) per
// second.
struct Stat {
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t session = 0;
  std::string name;
  unsigned long long cpu_ticks = 0;    // utime + stime
  unsigned long long start_ticks = 0;  // since boot
};

// Returns false when the process has gone or its line can't be parsed; `stat` may then be partly
// filled and must not be used.
bool read_stat(pid_t pid, Stat& stat) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return false;
  // The name is in parentheses and may itself hold spaces and parentheses.
  const auto open = line.find('(');
  // Searching from the end finds the parenthesis that really closes the name: "12 (a) b) S 1"
  // gives the name "a) b".
  const auto close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return false;
  stat.pid = pid;
  stat.name = line.substr(open + 1, close - open - 1);
  // Skips the parenthesis and the space after it, so that reading starts at field 3, the state.
  std::istringstream rest(line.substr(close + 2));
  std::string state;
  long long group = 0;
  rest >> state >> stat.parent >> group >> stat.session;
  std::string skip;
  // Fields 7 to 13 are skipped to reach 14 and 15, user and system time. The next skip passes 16
  // to 21, among them the time of children already waited for, to reach 22, the start time.
  for (int field = 7; field <= 13; ++field) rest >> skip;
  unsigned long long user = 0, system = 0;
  rest >> user >> system;
  stat.cpu_ticks = user + system;
  for (int field = 16; field <= 21; ++field) rest >> skip;
  rest >> stat.start_ticks;
  // A stream that has failed once stays failed, so this one check covers all the reads above.
  return static_cast<bool>(rest);
}

std::vector<Stat> all_processes() {
  std::vector<Stat> result;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // Only the all-digit names in /proc are processes.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    Stat stat;
    if (read_stat(std::stoi(name), stat)) result.push_back(stat);
  }
  return result;
}

std::vector<Stat> tree_stats(pid_t leader) {
  const std::vector<Stat> processes = all_processes();
  // The leader is put in without checking that it still runs, so members of its session are found
  // after it has exited. The result holds only processes in the snapshot, and is empty once all
  // are gone.
  std::set<pid_t> members{leader};
  bool grew = true;
  // Repeats until a pass adds nothing, since a child may be listed before its parent. With leader
  // 10 and the list 30 (parent 20), 20 (parent 10), the first pass adds 20 and only the second
  // adds 30.
  while (grew) {
    grew = false;
    for (const Stat& stat : processes) {
      if (members.count(stat.pid)) continue;
      // The session test catches helpers whose parent has exited, as long as they kept the
      // leader's session. The insertion stands left of `||` so that it runs even when `grew` is
      // already true.
      if (stat.session == leader || members.count(stat.parent)) grew = members.insert(stat.pid).second || grew;
    }
  }
  std::vector<Stat> result;
  for (const Stat& stat : processes) {
    if (members.count(stat.pid)) result.push_back(stat);
  }
  return result;
}

// Pss divides each shared page among the processes that map it: a 4 KiB page mapped by four counts
// as 1 KiB in each, so adding up a tree doesn't count it repeatedly. Returns 0 if the file can't
// be read.
double pss_kib(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  double value = 0;
  while (file >> key) {
    if (key == "Pss:") {
      file >> value;
      return value;
    }
    file.ignore(1 << 16, '\n');
  }
  return 0;
}

// Adds the page frames of the resident pages of `pid` to `frames`, reading the page map only for
// mappings that have resident pages (the engine reserves tens of GiB of address space it never
// touches).
void add_resident_frames(pid_t pid, std::unordered_set<std::uint64_t>& frames) {
  const std::string folder = "/proc/" + std::to_string(pid);
  const int pagemap = open((folder + "/pagemap").c_str(), O_RDONLY | O_CLOEXEC);
  if (pagemap < 0) return;
  std::ifstream smaps(folder + "/smaps");
  const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  // 65536 entries of 8 bytes, enough for 256 MiB of address space per read with 4 KiB pages.
  std::vector<std::uint64_t> entries(1 << 16);
  std::string line;
  std::uint64_t start = 0, end = 0;
  while (std::getline(smaps, line)) {
    const auto dash = line.find('-');
    const auto space = line.find(' ');
    // A mapping's first line starts with "start-end" in hexadecimal. Its range stays in force for
    // the Rss: line that follows.
    if (dash != std::string::npos && space != std::string::npos && dash < space &&
        line.find_first_not_of("0123456789abcdef") == dash) {
      start = std::stoull(line.substr(0, dash), nullptr, 16);
      end = std::stoull(line.substr(dash + 1, space - dash - 1), nullptr, 16);
      continue;
    }
    if (!line.starts_with("Rss:") || std::stoull(line.substr(4)) == 0) continue;
    // Counts in virtual pages, end excluded. With 4 KiB pages, 0x10000-0x13000 is pages 16 to 18,
    // whose entries start at byte 128 of the page map. A short read simply continues from where it
    // stopped.
    for (std::uint64_t at = start / page; at < end / page;) {
      const std::uint64_t count = std::min<std::uint64_t>(entries.size(), end / page - at);
      const ssize_t got = pread(pagemap, entries.data(), count * sizeof(std::uint64_t),
                                static_cast<off_t>(at * sizeof(std::uint64_t)));
      if (got <= 0) break;
      const auto read_entries = static_cast<std::uint64_t>(got) / sizeof(std::uint64_t);
      for (std::uint64_t i = 0; i < read_entries; ++i) {
        const std::uint64_t entry = entries[i];
        // The low 55 bits hold the frame number when the page is present. The kernel shows it as 0
        // to a reader without the privilege, and such entries are dropped. The set keeps a frame
        // shared by several processes once.
        const std::uint64_t frame = entry & ((1ULL << 55) - 1);
        if ((entry >> 63) & 1 && frame != 0) frames.insert(frame);  // present, frame readable
      }
      at += read_entries;
    }
  }
  close(pagemap);
}

}  // namespace

std::vector<pid_t> process_tree(pid_t leader) {
  std::vector<pid_t> result;
  for (const Stat& stat : tree_stats(leader)) result.push_back(stat.pid);
  return result;
}

// total_mib adds up proportional shares, so a page also mapped outside the tree counts in part;
// unique_mib counts each distinct frame in full, and is 0 where frame numbers are hidden.
// Processes with the same name share one entry in by_name_mib.
Memory tree_memory(pid_t leader) {
  Memory memory;
  std::unordered_set<std::uint64_t> frames;
  for (const Stat& stat : tree_stats(leader)) {
    const double mib = pss_kib(stat.pid) / 1024.0;
    memory.total_mib += mib;
    memory.by_name_mib[stat.name] += mib;
    add_resident_frames(stat.pid, frames);
  }
  memory.unique_mib = static_cast<double>(frames.size()) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
  return memory;
}

std::vector<std::pair<std::string, double>> tree_start_times(pid_t leader) {
  std::vector<std::pair<std::string, double>> result;
  const auto stats = tree_stats(leader);
  unsigned long long first = 0;
  for (const Stat& stat : stats) {
    if (stat.pid == leader) first = stat.start_ticks;
  }
  // At 100 ticks per second a tick is 10 ms, so a process started 37 ticks after the leader is
  // listed at 370 ms.
  const double tick_ms = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  for (const Stat& stat : stats) {
    if (stat.pid != leader) {
      result.emplace_back(stat.name, static_cast<double>(stat.start_ticks - first) * tick_ms);
    }
  }
  std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return result;
}

// Counts the processes alive now; one that has exited takes its ticks out of the sum.
double tree_cpu_seconds(pid_t leader) {
  unsigned long long ticks = 0;
  for (const Stat& stat : tree_stats(leader)) ticks += stat.cpu_ticks;
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Kills and lists again until nothing is left, because a process can start another between the
// listing and the signal. Gives up silently after 10 s. The reaping takes any exited child of the
// benchmark, not just this tree's, so no other code may count on collecting its exit status.
void kill_tree(pid_t leader) {
  using namespace std::chrono_literals;
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < until) {
    // The benchmark reaps its children and every orphan handed to it (it is a subreaper), or they
    // stay in the process table as zombies.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    const std::vector<pid_t> pids = process_tree(leader);
    if (pids.empty()) return;
    for (pid_t pid : pids) kill(pid, SIGKILL);
    std::this_thread::sleep_for(20ms);
  }
}

}  // namespace vexo::bench
