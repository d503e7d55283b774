#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/programs.h"
#include "bench/scenarios.h"

namespace vexo::bench {

// Median with the smallest and largest of several runs.
struct Spread {
  int runs = 0;
  double median = 0, min = 0, max = 0;
  std::vector<double> values;
};
Spread spread_of(std::vector<double> values);

// Everything one program did in one benchmark run.
struct ProgramResults {
  std::vector<StartRun> cold;    // fresh profile each time, start page
  std::vector<StartRun> warm;    // the same profile again, start page
  std::vector<StartRun> reopen;  // the client reopening its saved server; a peer opening that URL
  StartRun idle;                 // a warm start whose idle CPU was measured
  CyclesRun cycles;
};

struct Machine {
  std::string cpu;
  int cores = 0;
  double memory_gib = 0;
  std::string render_policy;  // the client's own line about how it draws here
  int nice = 0;               // the priority the programs ran at
};
Machine describe_machine();

struct Report {
  std::string date;
  Machine machine;
  int runs = 0;
  int cycles = 0;
  std::vector<std::string> order;  // program names as given
  std::map<std::string, ProgramResults> results;
  std::string client;       // the client measured against the peers
  std::string same_policy;  // the bare window drawing the way the client does here
  std::string bare;         // the bare window with the engine's defaults
  std::string chromium;     // empty when not installed
};

// The tables, the ratios to each peer and the goals, as text.
std::string format_report(const Report& report);
nlohmann::json report_json(const Report& report);

}  // namespace vexo::bench
