// `make bench`: starts the client and its peers, one at a time, in an X server of its own, and
// prints how long each takes to show its page, how much memory its processes hold, how busy it is
// when idle and what secondary windows leave behind. Figures only: it never judges a build.
//
//   vexo-bench [--runs N] [--cycles N] [--client NAME=PATH]... [--only NAME]... [--no-chromium]
//              [--no-gpu-variant] [--scenarios cold,warm,idle,reopen,cycles] [--out FOLDER]
//
// --client names a client executable to measure (several: an earlier build beside this one; the
// first is the one compared with the peers); --only keeps the client and the peers whose name
// contains NAME.
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/display_session.h"
#include "bench/pages.h"
#include "bench/programs.h"
#include "bench/report.h"
#include "bench/scenarios.h"

namespace vexo::bench {
namespace {

constexpr int kPriority = -10;

struct Options {
  int runs = 7;
  int cycles = 50;
  std::vector<std::pair<std::string, std::string>> clients;
  bool chromium = true;
  bool gpu_variant = true;
  std::vector<std::string> only;  // program names containing one of these; all when empty
  std::string scenarios = "cold,warm,idle,reopen,cycles";
  bool wants(const std::string& scenario) const { return ("," + scenarios + ",").find("," + scenario + ",") != std::string::npos; }
  std::filesystem::path out = "build/bench";
};

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: vexo-bench [--runs N] [--cycles N] [--client NAME=PATH]... [--only NAME]... [--no-chromium]"
               " [--no-gpu-variant] [--scenarios cold,warm,idle,reopen,cycles] [--out FOLDER]\n");
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage();
      return argv[++i];
    };
    if (arg == "--runs") {
      options.runs = std::max(1, std::stoi(value()));
    } else if (arg == "--cycles") {
      options.cycles = std::max(10, std::stoi(value()));
    } else if (arg == "--client") {
      const std::string text = value();
      const auto equals = text.find('=');
      if (equals == std::string::npos) usage();
      options.clients.emplace_back(text.substr(0, equals), text.substr(equals + 1));
    } else if (arg == "--no-chromium") {
      options.chromium = false;
    } else if (arg == "--no-gpu-variant") {
      options.gpu_variant = false;
    } else if (arg == "--scenarios") {
      options.scenarios = value();
    } else if (arg == "--only") {
      options.only.push_back(value());
    } else if (arg == "--out") {
      options.out = value();
    } else {
      usage();
    }
  }
  if (options.clients.empty()) options.clients.emplace_back("client", VEXO_BENCH_CLIENT);
  return options;
}

std::string now_text(const char* format) {
  const std::time_t now = std::time(nullptr);
  char text[64];
  std::strftime(text, sizeof text, format, std::localtime(&now));
  return text;
}

void progress(const std::string& text) { std::fprintf(stderr, "[bench] %s\n", text.c_str()); }

// The client's own one-line account of how it draws on this machine (printed when VEXO_DEBUG=1).
std::string render_policy_line(Scenarios& scenarios, Program client) {
  client.environment.emplace_back("VEXO_DEBUG", "1");
  Profile profile;
  scenarios.start(client, profile, "", start_page_look());
  std::ifstream log(scenarios.last_log());
  std::string line;
  while (std::getline(log, line)) {
    if (line.starts_with("vexo: ")) return line;
  }
  return "";
}

struct Plan {
  Report report;
  std::vector<Program> programs;
};

Plan make_plan(const Options& options) {
  Plan plan;
  for (const auto& [name, path] : options.clients) {
    plan.programs.push_back({name, Program::Kind::client, path, {}, {}});
  }
  if (options.gpu_variant) {
    Program gpu = plan.programs.front();
    gpu.name += ", VEXO_RENDER=gpu";
    gpu.environment.emplace_back("VEXO_RENDER", "gpu");
    plan.programs.push_back(gpu);
  }
  plan.programs.push_back({"bare window, CPU path", Program::Kind::bare, VEXO_BENCH_BARE, {"--cpu"}, {}});
  plan.programs.push_back({"bare window, defaults", Program::Kind::bare, VEXO_BENCH_BARE, {}, {}});
  const std::string chromium = options.chromium ? find_chromium() : "";
  if (!chromium.empty()) {
    std::vector<std::string> arguments = {"--no-first-run",       "--disable-background-networking",
                                          "--disable-component-update", "--disable-sync",
                                          "--disable-popup-blocking",   "--window-size=1600,950"};
    // Chromium refuses to run as root with its sandbox.
    if (geteuid() == 0) arguments.push_back("--no-sandbox");
    plan.programs.push_back({"Chromium --app", Program::Kind::chromium, chromium, arguments, {}});
    plan.report.chromium = "Chromium --app";
  }
  if (!options.only.empty()) {
    // The clients named with --client stay: the ratios are theirs.
    std::vector<Program> kept(plan.programs.begin(), plan.programs.begin() + static_cast<long>(options.clients.size()));
    for (std::size_t i = options.clients.size(); i < plan.programs.size(); ++i) {
      for (const auto& part : options.only) {
        if (plan.programs[i].name.find(part) != std::string::npos) {
          kept.push_back(plan.programs[i]);
          break;
        }
      }
    }
    plan.programs = kept;
  }
  plan.report.client = plan.programs.front().name;
  plan.report.bare = "bare window, defaults";
  plan.report.runs = options.runs;
  plan.report.cycles = options.cycles;
  for (const auto& program : plan.programs) plan.report.order.push_back(program.name);
  return plan;
}

// Everything the scenarios share: the display, the sites and where the logs go.
struct Bench {
  explicit Bench(const Options& given)
      : options(given), scenarios(session, given.out / "logs"), cycles_site(Site::Kind::cycles, given.cycles) {}

  std::string url_for_start(const Program& program) const {
    return program.kind == Program::Kind::client ? std::string() : start_site.start_page_url();
  }
  // A profile in which the client reopens `site` (for a peer: a plain one).
  std::unique_ptr<Profile> profile_for(const Program& program, const Site& site) {
    auto profile = std::make_unique<Profile>();
    if (program.kind == Program::Kind::client &&
        !save_server(*profile, session, site.base(), options.out / "logs" / "primer.log")) {
      progress("could not save the server for " + program.name);
    }
    return profile;
  }

  const Options& options;
  DisplaySession session;
  Scenarios scenarios;
  const Site start_site{Site::Kind::start_page};
  const Site server_site{Site::Kind::server};
  const Site cycles_site;
};

// The programs in the order of round `round`: each round starts one further along, so that no
// program always runs right after the same other one, and whatever else the machine does spreads
// evenly over all of them.
std::vector<std::size_t> round_order(std::size_t count, int round) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < count; ++i) order.push_back((i + static_cast<std::size_t>(round)) % count);
  return order;
}

void cold_starts(Bench& bench, Plan& plan) {
  for (int i = 0; i < bench.options.runs; ++i) {
    progress("cold starts, round " + std::to_string(i + 1));
    for (std::size_t p : round_order(plan.programs.size(), i)) {
      const Program& program = plan.programs[p];
      {
        Profile fresh;
        plan.report.results[program.name].cold.push_back(
            bench.scenarios.start(program, fresh, bench.url_for_start(program), start_page_look()));
      }
      sync();  // the profile's removal too is written out before the next start
    }
  }
}

void warm_starts(Bench& bench, Plan& plan) {
  std::vector<std::unique_ptr<Profile>> profiles;
  for (const Program& program : plan.programs) {
    profiles.push_back(std::make_unique<Profile>());
    bench.scenarios.start(program, *profiles.back(), bench.url_for_start(program), start_page_look());
  }
  const int rounds = bench.options.wants("warm") ? bench.options.runs : 0;
  for (int i = 0; i < rounds; ++i) {
    progress("warm starts, round " + std::to_string(i + 1));
    for (std::size_t p : round_order(plan.programs.size(), i)) {
      const Program& program = plan.programs[p];
      plan.report.results[program.name].warm.push_back(
          bench.scenarios.start(program, *profiles[p], bench.url_for_start(program), start_page_look()));
    }
  }
  if (!bench.options.wants("idle")) return;
  progress("idle CPU");
  for (std::size_t p = 0; p < plan.programs.size(); ++p) {
    const Program& program = plan.programs[p];
    plan.report.results[program.name].idle =
        bench.scenarios.start(program, *profiles[p], bench.url_for_start(program), start_page_look(), true);
  }
}

void reopenings(Bench& bench, Plan& plan) {
  const Site& site = bench.server_site;
  std::vector<std::unique_ptr<Profile>> profiles;
  for (const Program& program : plan.programs) {
    profiles.push_back(bench.profile_for(program, site));
    bench.scenarios.start(program, *profiles.back(), site.root_url(), server_page_look());
  }
  for (int i = 0; i < bench.options.runs; ++i) {
    progress("reopening the server, round " + std::to_string(i + 1));
    for (std::size_t p : round_order(plan.programs.size(), i)) {
      const Program& program = plan.programs[p];
      plan.report.results[program.name].reopen.push_back(
          bench.scenarios.start(program, *profiles[p], site.root_url(), server_page_look(), false, &site));
    }
  }
}

void window_cycles(Bench& bench, Plan& plan) {
  for (const Program& program : plan.programs) {
    progress("secondary windows: " + program.name);
    const auto profile = bench.profile_for(program, bench.cycles_site);
    plan.report.results[program.name].cycles =
        bench.scenarios.cycles(program, *profile, bench.cycles_site.root_url());
  }
}

void write_report(const Options& options, const Report& report) {
  const std::string text = format_report(report);
  std::cout << text << std::flush;
  std::filesystem::create_directories(options.out);
  const std::string stamp = now_text("%Y%m%d-%H%M%S");
  const nlohmann::json json = report_json(report);
  for (const auto& name : {"bench-" + stamp + ".json", std::string("latest.json")}) {
    std::ofstream(options.out / name) << json.dump(2) << "\n";
  }
  std::ofstream(options.out / "latest.txt") << text;
  progress("written to " + (options.out / ("bench-" + stamp + ".json")).string());
}

int run(const Options& options) {
  Plan plan = make_plan(options);
  Report& report = plan.report;
  report.date = now_text("%Y-%m-%d %H:%M %Z");
  report.machine = describe_machine();
  report.machine.nice = getpriority(PRIO_PROCESS, 0);
  for (const auto& program : plan.programs) report.results[program.name];

  Bench bench(options);
  report.machine.render_policy = render_policy_line(bench.scenarios, plan.programs.front());
  // The same policy as the client's here: the bare window on the CPU path unless the client chose the GPU.
  report.same_policy = report.machine.render_policy.find("GPU") != std::string::npos ? report.bare
                                                                                        : "bare window, CPU path";
  progress("render policy: " + report.machine.render_policy);

  if (options.wants("cold")) cold_starts(bench, plan);
  if (options.wants("warm") || options.wants("idle")) warm_starts(bench, plan);
  if (options.wants("reopen")) reopenings(bench, plan);
  if (options.wants("cycles")) window_cycles(bench, plan);
  write_report(options, report);
  return 0;
}

}  // namespace
}  // namespace vexo::bench

int main(int argc, char** argv) {
  // Orphans of the programs under test (helpers that outlive their parent) come back to this
  // process, so that none is left running or unreaped.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  // Where allowed (as root), the benchmark and everything it starts (X server, bus, programs under
  // test) run ahead of other work on the machine, which would otherwise spread the figures. Every
  // program gets the same treatment.
  setpriority(PRIO_PROCESS, 0, vexo::bench::kPriority);
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return vexo::bench::run(vexo::bench::parse(argc, argv));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vexo-bench: %s\n", error.what());
    return 1;
  }
}
