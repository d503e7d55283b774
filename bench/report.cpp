/*
 * Turns the collected runs of all programs into a text report and a JSON document. Both outputs
 * follow the same path: pick takes one figure out of a list of runs, spread_of reduces it to
 * median and range, and ratio compares two medians. Missing measurements travel as a Spread with
 * zero runs or as NaN and become a dash, "not measured" or a JSON null at the end. goals is
 * evaluated separately by each output from the same Report, so the verdicts agree. Every name in
 * report.order, and report.client, needs an entry in report.results, because the lookups use at(),
 * which throws otherwise.
 */
#include "bench/report.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

namespace vexo::bench {
namespace {

using Pick = std::function<double(const StartRun&)>;

const Pick kTitle = [](const StartRun& run) { return run.title_ms; };
const Pick kPaint = [](const StartRun& run) { return run.paint_ms; };
const Pick kPss = [](const StartRun& run) { return run.memory.total_mib; };
const Pick kUnique = [](const StartRun& run) { return run.memory.unique_mib; };
const Pick kRequested = [](const StartRun& run) { return run.requested_ms; };

// Failed runs and negative figures, which stand for "not measured", are left out, so the Spread
// may cover fewer runs than were made. A figure of 0 is kept, as with unique_mib when page frame
// numbers could not be read.
Spread pick(const std::vector<StartRun>& runs, const Pick& field) {
  std::vector<double> values;
  for (const StartRun& run : runs) {
    if (run.ok && field(run) >= 0) values.push_back(field(run));
  }
  return spread_of(values);
}

std::string number(double value, int decimals = 0) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The range appears only from two runs on: 395, 410 and 430 give "410 (395–430)", a single 410
// gives "410", and no runs give a dash.
std::string cell(const Spread& spread, int decimals = 0) {
  if (spread.runs == 0) return "—";
  if (spread.runs == 1) return number(spread.median, decimals);
  return number(spread.median, decimals) + " (" + number(spread.min, decimals) + "–" + number(spread.max, decimals) +
         ")";
}

std::string ratio_text(double ratio) { return std::isnan(ratio) ? "—" : number(ratio, 2) + "x"; }

// Medians of 600 and 800 give 0.75, so below 1 means less time or memory than the peer. A peer
// median of 0 yields NaN instead of a division by zero.
double ratio(const Spread& mine, const Spread& theirs) {
  if (mine.runs == 0 || theirs.runs == 0 || theirs.median <= 0) return NAN;
  return mine.median / theirs.median;
}

// Finds the first pause recorded under exactly this title. NaN for a pause that was not reached
// carries through subtraction, so callers can take a difference first and test the result once.
double pause_memory(const CyclesRun& run, const std::string& title, bool unique = false) {
  for (const auto& [marker, memory] : run.at_pause) {
    if (marker == title) return unique ? memory.unique_mib : memory.total_mib;
  }
  return NAN;
}

// The member pointer selects which list of runs (cold, warm or reopen) is tabulated, so the three
// start tables share one layout.
void start_table(std::ostringstream& out, const Report& report, const std::string& heading,
                 std::vector<StartRun> ProgramResults::*runs) {
  out << "\n" << heading << "\n\n| program | title ms | paint ms | PSS MiB | pages once MiB |\n|---|---|---|---|---|\n";
  for (const auto& name : report.order) {
    const auto& list = report.results.at(name).*runs;
    out << "| " << name << " | " << cell(pick(list, kTitle)) << " | " << cell(pick(list, kPaint)) << " | "
        << cell(pick(list, kPss)) << " | " << cell(pick(list, kUnique)) << " |\n";
  }
}

// One target: value is compared with limit and is NaN when it could not be measured; shown is the
// same value already formatted with its unit.
struct Goal {
  std::string text;
  double value;
  double limit;
  std::string shown;
};

// A goal against an absent peer is left out of the list altogether. One whose peer is present but
// has no usable runs stays in with NaN and reads "not measured".
std::vector<Goal> goals(const Report& report) {
  std::vector<Goal> list;
  const auto& mine = report.results.at(report.client);
  const auto peer = [&](const std::string& name) -> const ProgramResults* {
    return name.empty() || !report.results.count(name) ? nullptr : &report.results.at(name);
  };
  const ProgramResults* chromium = peer(report.chromium);
  const ProgramResults* same = peer(report.same_policy);
  if (chromium) {
    const double cold = ratio(pick(mine.cold, kPaint), pick(chromium->cold, kPaint));
    list.push_back({"cold start to painted start page ≤ 1.0x Chromium", cold, 1.0, ratio_text(cold)});
  }
  if (same) {
    const double cold = ratio(pick(mine.cold, kPaint), pick(same->cold, kPaint));
    list.push_back({"cold start to painted start page ≤ 1.05x the bare window on the same policy", cold, 1.05,
                    ratio_text(cold)});
  }
  if (chromium) {
    const double pss = ratio(pick(mine.cold, kPss), pick(chromium->cold, kPss));
    list.push_back({"PSS ≤ 0.5x Chromium", pss, 0.5, ratio_text(pss)});
    const double reopen = ratio(pick(mine.reopen, kPaint), pick(chromium->reopen, kPaint));
    list.push_back({"reopening the last server ≤ 1.0x Chromium opening that URL", reopen, 1.0, ratio_text(reopen)});
  }
  const double idle = mine.idle.idle_cpu_percent;
  // A negative percentage means idle CPU was not measured; as a plain number it would pass the
  // limit, so it is turned into NaN first.
  list.push_back({"idle CPU of the tree < 1 % of one core", idle >= 0 ? idle : NAN, 1.0,
                  idle >= 0 ? number(idle, 2) + " %" : "—"});
  // With 50 cycles this is the PSS at pause 50 minus that at pause 10: 412.5 − 405.0 gives 7.5
  // MiB, within the limit of 10. If either pause is missing the growth is NaN.
  const double growth = pause_memory(mine.cycles, kCyclesPausePrefix + std::to_string(report.cycles)) -
                        pause_memory(mine.cycles, std::string(kCyclesPausePrefix) + "10");
  list.push_back({"window cycles grow PSS by < 10 MiB after the first 10", growth, 10.0,
                  std::isnan(growth) ? "—" : number(growth, 1) + " MiB"});
  return list;
}

// With no runs, median, min and max are written as 0; the runs field tells that apart from a
// measured zero.
nlohmann::json spread_json(const Spread& spread) {
  return {{"runs", spread.runs}, {"median", spread.median}, {"min", spread.min}, {"max", spread.max},
          {"values", spread.values}};
}

nlohmann::json starts_json(const std::vector<StartRun>& runs) {
  nlohmann::json failures = nlohmann::json::array();
  nlohmann::json before = nlohmann::json::array();
  nlohmann::json process_starts = nlohmann::json::array();
  // The colour and process lists get one entry per run, failed ones included, so their index
  // matches the run. The failures list holds just the failed runs' texts and has no such match.
  for (const StartRun& run : runs) {
    if (!run.ok) failures.push_back(run.failure);
    nlohmann::json colours = nlohmann::json::array();
    for (const auto& [colour, at] : run.colours_before_paint) colours.push_back({{"colour", colour}, {"ms", at}});
    before.push_back(colours);
    nlohmann::json starts = nlohmann::json::array();
    for (const auto& [name, at] : run.process_starts) starts.push_back({{"process", name}, {"ms", at}});
    process_starts.push_back(starts);
  }
  nlohmann::json by_name = nlohmann::json::object();
  for (const StartRun& run : runs) {
    // The first push_back turns the new null value into an array. A process name absent from a run
    // adds nothing, so these arrays can differ in length and their index is not a run number.
    for (const auto& [name, mib] : run.memory.by_name_mib) by_name[name].push_back(mib);
  }
  return {{"title_ms", spread_json(pick(runs, kTitle))},
          {"paint_ms", spread_json(pick(runs, kPaint))},
          {"pss_mib", spread_json(pick(runs, kPss))},
          {"pages_once_mib", spread_json(pick(runs, kUnique))},
          {"requested_ms", spread_json(pick(runs, kRequested))},
          {"pss_mib_by_process", by_name},
          {"colours_before_paint", before},
          {"process_starts_ms", process_starts},
          {"failures", failures}};
}

}  // namespace

Spread spread_of(std::vector<double> values) {
  Spread spread;
  // Copied before the sort below, so values keeps the order in which the runs were made.
  spread.values = values;
  spread.runs = static_cast<int>(values.size());
  if (values.empty()) return spread;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  // An odd count takes the middle value: 1, 2, 9 gives 2. An even count averages the two middle
  // ones: 10, 20, 30, 40 gives 25. The early return above keeps this from indexing an empty
  // vector.
  spread.median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  spread.min = values.front();
  spread.max = values.back();
  return spread;
}

// Fills in processor, cores and memory; render_policy and nice keep their defaults here. Whatever
// cannot be read stays empty or 0.
Machine describe_machine() {
  Machine machine;
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    // The file repeats this line for each logical processor, so the first one is kept. Adding 2
    // steps over the colon and the space after it.
    if (line.starts_with("model name") && machine.cpu.empty()) machine.cpu = line.substr(line.find(':') + 2);
  }
  machine.cores = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  double kib = 0;
  // MemTotal is the first entry and is given in KiB, so 16777216 becomes 16 GiB.
  if (meminfo >> key >> kib && key == "MemTotal:") machine.memory_gib = kib / 1024 / 1024;
  return machine;
}

std::string format_report(const Report& report) {
  std::ostringstream out;
  const Machine& machine = report.machine;
  out << "Vexo benchmark, " << report.date << "\n";
  out << "Machine: " << machine.cpu << ", " << machine.cores << " cores, " << number(machine.memory_gib, 1)
      << " GiB; no GPU: Xvfb, GL by Mesa's software rasteriser (llvmpipe)\n";
  if (!machine.render_policy.empty()) out << "Client's render policy: " << machine.render_policy << "\n";
  out << "Figures: median (min–max) of " << report.runs << " runs; times from the program's start; memory of the "
      << "whole process tree 2 s after the paint, as PSS and with each resident page counted once (PSS shrinks "
      << "when other processes on the machine map the same libraries); every program at nice " << machine.nice
      << ".\n";

  start_table(out, report, "Cold start (empty profile) to the painted start page", &ProgramResults::cold);
  start_table(out, report, "Warm start (profile of an earlier start) to the painted start page", &ProgramResults::warm);
  start_table(out, report, "Reopening the saved server (the peers open its URL), to its painted page",
              &ProgramResults::reopen);

  out << "\nIdle CPU over 10 s on the start page (whole tree)\n\n| program | CPU % of one core |\n|---|---|\n";
  for (const auto& name : report.order) {
    const double idle = report.results.at(name).idle.idle_cpu_percent;
    out << "| " << name << " | " << (idle >= 0 ? number(idle, 2) : "—") << " |\n";
  }

  const std::string last = kCyclesPausePrefix + std::to_string(report.cycles);
  out << "\nSecondary windows opened and closed by a server page: MiB of the tree, PSS / pages once\n\n"
      << "| program | before | after 1 | after 10 | after " << report.cycles << " | growth 10→" << report.cycles
      << " | 5 open | 5 closed | 15 s later |\n|---|---|---|---|---|---|---|---|---|\n";
  for (const auto& name : report.order) {
    const CyclesRun& run = report.results.at(name).cycles;
    // Testing the PSS alone is enough, since both figures come from the same recorded pause and
    // are present or missing together.
    const auto at = [&](const std::string& title) {
      const double value = pause_memory(run, title);
      const double unique = pause_memory(run, title, true);
      return std::isnan(value) ? std::string("—") : number(value) + " / " + number(unique);
    };
    const double growth = pause_memory(run, last) - pause_memory(run, "pausa 10");
    const double unique_growth = pause_memory(run, last, true) - pause_memory(run, "pausa 10", true);
    // A program that failed part way still shows the pauses it reached; its failure text follows
    // the last column.
    out << "| " << name << " | " << at("pausa 0") << " | " << at("pausa 1") << " | " << at("pausa 10") << " | "
        << at(last) << " | " << (std::isnan(growth) ? "—" : number(growth, 1) + " / " + number(unique_growth, 1))
        << " | " << at(kFiveOpen) << " | "
        << at(kFiveClosed) << " | " << at(kRest) << " |" << (run.ok ? "" : " " + run.failure) << "\n";
  }

  out << "\nBefore the page: colours the window showed (its middle), first cold start\n\n";
  for (const auto& name : report.order) {
    const auto& cold = report.results.at(name).cold;
    std::string seen;
    if (!cold.empty()) {
      // Reads the first cold run even if it failed, since the colours seen up to that point are
      // still of use.
      for (const auto& [colour, at] : cold.front().colours_before_paint) {
        seen += (seen.empty() ? "" : " → ") + colour + " (" + number(at) + " ms)";
      }
    }
    out << "- " << name << ": " << (seen.empty() ? "nothing before the page" : seen) << "\n";
  }

  out << "\nReopening: when the server's first screen was asked for, and how long it took from there to its "
         "paint\n\n| program | requested ms | request to paint ms |\n|---|---|---|\n";
  for (const auto& name : report.order) {
    const auto& runs = report.results.at(name).reopen;
    std::vector<double> rest;
    for (const StartRun& run : runs) {
      // Needs two fields of the same run, which pick cannot give: a request at 800 ms and a paint
      // at 1150 ms give 350. Subtracting the two medians could mix different runs.
      if (run.ok && run.requested_ms >= 0) rest.push_back(run.paint_ms - run.requested_ms);
    }
    out << "| " << name << " | " << cell(pick(runs, kRequested)) << " | " << cell(spread_of(rest)) << " |\n";
  }

  out << "\nWhile reopening (first run): when the engine's page processes (WebKit) or all helper processes "
         "(Chromium) started, ms after the program\n\n";
  for (const auto& name : report.order) {
    const auto& runs = report.results.at(name).reopen;
    std::string starts;
    if (!runs.empty()) {
      for (const auto& [process, at] : runs.front().process_starts) {
        // Linux keeps 15 characters of a process name and WebKitWebProcess has 16, so the prefix
        // without its last letter matches both the cut and the full name.
        if (process.starts_with("WebKitWebProces") || process.starts_with("chromium")) {
          starts += (starts.empty() ? "" : ", ") + number(at);
        }
      }
    }
    out << "- " << name << ": " << (starts.empty() ? "—" : starts) << "\n";
  }

  const auto& mine = report.results.at(report.client);
  out << "\nRatios of \"" << report.client << "\" to each peer (medians)\n\n| measure |";
  std::vector<std::string> peers;
  for (const auto& name : report.order) {
    if (name != report.client) peers.push_back(name);
  }
  for (const auto& name : peers) out << " ÷ " << name << " |";
  out << "\n|---|";
  for (std::size_t i = 0; i < peers.size(); ++i) out << "---|";
  out << "\n";
  // Each row pairs a label with the list of runs and the figure to compare; a new measure needs
  // just another entry here.
  const std::vector<std::tuple<std::string, std::vector<StartRun> ProgramResults::*, Pick>> rows = {
      {"cold title", &ProgramResults::cold, kTitle},     {"cold paint", &ProgramResults::cold, kPaint},
      {"cold PSS", &ProgramResults::cold, kPss},         {"cold pages once", &ProgramResults::cold, kUnique},
      {"warm paint", &ProgramResults::warm, kPaint},
      {"warm PSS", &ProgramResults::warm, kPss},         {"reopen paint", &ProgramResults::reopen, kPaint},
      {"reopen PSS", &ProgramResults::reopen, kPss}};
  for (const auto& [label, runs, field] : rows) {
    out << "| " << label << " |";
    for (const auto& name : peers) {
      out << " " << ratio_text(ratio(pick(mine.*runs, field), pick(report.results.at(name).*runs, field))) << " |";
    }
    out << "\n";
  }

  out << "\nGoals\n\n";
  for (const Goal& goal : goals(report)) {
    // NaN has to be tested first: any comparison with it is false, so a missing value would
    // otherwise read "not reached".
    const char* verdict = std::isnan(goal.value) ? "not measured" : goal.value <= goal.limit ? "reached" : "not reached";
    out << "- " << goal.text << ": " << goal.shown << " — " << verdict << "\n";
  }
  return out.str();
}

nlohmann::json report_json(const Report& report) {
  nlohmann::json programs = nlohmann::json::object();
  for (const auto& name : report.order) {
    const ProgramResults& results = report.results.at(name);
    nlohmann::json cycles = nlohmann::json::object();
    // The JSON object sorts its keys as text, so "pausa 10" comes before "pausa 5"; readers must
    // not take the order of entries for the order in time.
    for (const auto& [marker, memory] : results.cycles.at_pause) {
      cycles[marker] = {{"pss_mib", memory.total_mib}, {"pages_once_mib", memory.unique_mib}};
    }
    programs[name] = {{"cold", starts_json(results.cold)},
                      {"warm", starts_json(results.warm)},
                      {"reopen", starts_json(results.reopen)},
                      {"idle_cpu_percent", results.idle.idle_cpu_percent},
                      {"cycles_pss_mib", cycles},
                      {"cycles_failure", results.cycles.failure}};
  }
  nlohmann::json goal_list = nlohmann::json::array();
  for (const Goal& goal : goals(report)) {
    goal_list.push_back({{"goal", goal.text},
                         {"value", std::isnan(goal.value) ? nlohmann::json() : nlohmann::json(goal.value)},
                         {"limit", goal.limit},
                         {"reached", !std::isnan(goal.value) && goal.value <= goal.limit}});
  }
  return {{"date", report.date},
          {"machine",
           {{"cpu", report.machine.cpu},
            {"cores", report.machine.cores},
            {"memory_gib", report.machine.memory_gib},
            {"display", "Xvfb, Mesa llvmpipe (no GPU)"},
            {"nice", report.machine.nice},
            {"client_render_policy", report.machine.render_policy}}},
          {"runs", report.runs},
          {"cycles", report.cycles},
          {"client", report.client},
          {"peers", {{"same_policy", report.same_policy}, {"bare", report.bare}, {"chromium", report.chromium}}},
          {"programs", programs},
          {"goals", goal_list}};
}

}  // namespace vexo::bench
