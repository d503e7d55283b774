// Server probes as the start page starts them: how many run at once, how long the page waits for an
// answer, and that a stalled probe never holds up the end of the program.
#include <dlfcn.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "gtk/probe_runner.h"
#include "start_page_support.h"
#include "support/desktop/x11_windows.h"

namespace {

// Thread creation fails for real only under limits that root is exempt from (RLIMIT_NPROC), so this
// process's pthread_create refuses to start threads for one thread while told to.
std::atomic<bool> refusing_threads{false};
pthread_t refusing_for;

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) noexcept {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto real_create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  if (refusing_threads.load() && pthread_equal(pthread_self(), refusing_for)) return EAGAIN;
  return real_create(thread, attributes, start, argument);
}

namespace vexo::test {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr char kTooMany[] = "Muitas consultas ao mesmo tempo. Tente de novo em instantes.";
constexpr char kTimeLimit[] = "O servidor não respondeu (tempo limite de 3 s esgotado).";

// Reads every role query and never answers it, keeping the connection open.
class StallingServer {
 public:
  StallingServer() {
    http_.route_raw("/api/papel", [this](int fd, const HttpRequest&) { hold_open(fd, http_); });
  }
  std::string base() const { return http_.base(); }
  std::size_t probes() const { return http_.count("/api/papel"); }
  bool wait_for_probes(std::size_t n, std::chrono::milliseconds deadline) const {
    return http_.wait_for("/api/papel", n, deadline);
  }

 private:
  HttpServer http_;
};

// Starts `count` probes of `endereco` at once; window.sondas collects each outcome as it comes, with the
// time since the calls in milliseconds, measured in the page.
void start_probes(Client& client, int count, const std::string& endereco) {
  client.js(start_page::kWindow,
            "window.sondas = []; const inicio = performance.now();"
            "for (let i = 0; i < " + std::to_string(count) + "; i++) {"
            "  window.vexoDesktop.invoke('testar_servidor', {endereco: " + json(endereco).dump() + "}).then("
            "    v => sondas.push({ok: true, valor: v, ms: performance.now() - inicio}),"
            "    e => sondas.push({ok: false, erro: String(e), ms: performance.now() - inicio}));"
            "}");
}

json settled(Client& client) { return client.js(start_page::kWindow, "return window.sondas"); }

bool wait_for_settled(Client& client, std::size_t n, std::chrono::milliseconds deadline) {
  return client.wait_until([&] { return settled(client).size() >= n; }, deadline);
}

TEST(ProbePool, AtMostFourRunAtOnceAndTheRestAreRefusedAtOnce) {
  StallingServer server;
  Client client;

  start_probes(client, 6, server.base());

  ASSERT_TRUE(wait_for_settled(client, 2, 2s)) << settled(client);
  for (const json& refused : settled(client)) {
    EXPECT_EQ(refused["erro"], kTooMany) << refused;
    EXPECT_LT(refused["ms"].get<double>(), 500) << refused;
  }
  EXPECT_TRUE(server.wait_for_probes(4, 2s));
  ASSERT_TRUE(wait_for_settled(client, 6, 5s)) << settled(client);
  for (const json& stalled : settled(client)) {
    if (stalled["erro"] == kTooMany) continue;
    EXPECT_EQ(stalled["erro"], kTimeLimit) << stalled;
    EXPECT_LT(stalled["ms"].get<double>(), 3500) << stalled;
  }
  EXPECT_EQ(server.probes(), 4u);

  // The four ended, and gave their places back.
  HttpServer answering;
  answering.route("/api/papel", [](const HttpRequest&) {
    return HttpResponse{.content_type = "application/json", .body = R"({"papel":"ingest"})"};
  });
  start_probes(client, 4, answering.base());
  ASSERT_TRUE(wait_for_settled(client, 4, 2s)) << settled(client);
  for (const json& answered : settled(client)) EXPECT_TRUE(answered["ok"]) << answered;
  EXPECT_EQ(answering.count("/api/papel"), 4u);
}

TEST(ProbePool, APageWaitsAtMostThreeAndAHalfSecondsForAServerThatNeverAnswers) {
  StallingServer server;
  Client client;

  start_probes(client, 1, server.base());

  ASSERT_TRUE(wait_for_settled(client, 1, 5s));
  const json outcome = settled(client)[0];
  EXPECT_EQ(outcome["erro"], kTimeLimit) << outcome;
  EXPECT_LT(outcome["ms"].get<double>(), 3500) << outcome;
  EXPECT_EQ(server.probes(), 1u);
}

TEST(ProbePool, AProbeWhoseThreadCannotStartFailsAtOnceAndKeepsNoPlace) {
  StallingServer server;
  Client client;
  const auto answers = std::make_shared<std::vector<std::string>>();
  g_thread_pool_stop_unused_threads();  // no idle thread to hand the probe to: it needs a new one

  refusing_for = pthread_self();
  refusing_threads = true;
  for (int i = 0; i <= kMaxRunningProbes; ++i) {
    EXPECT_NO_THROW(run_probe(server.base(), [answers](const ProbeOutcome& outcome) {
      answers->push_back(std::get<ProbeFailure>(outcome).message);
    }));
  }
  refusing_threads = false;

  EXPECT_EQ(*answers, std::vector<std::string>(kMaxRunningProbes + 1, "O servidor não pôde ser consultado."));
  // All four places are free again; the probes given up never reach the server, even once threads start.
  start_probes(client, kMaxRunningProbes + 1, server.base());
  ASSERT_TRUE(wait_for_settled(client, 1, 2s));
  EXPECT_EQ(settled(client)[0]["erro"], kTooMany);
  EXPECT_TRUE(server.wait_for_probes(kMaxRunningProbes, 2s));
  ASSERT_TRUE(wait_for_settled(client, kMaxRunningProbes + 1, 5s)) << settled(client);
  EXPECT_EQ(server.probes(), static_cast<std::size_t>(kMaxRunningProbes));
  EXPECT_EQ(answers->size(), static_cast<std::size_t>(kMaxRunningProbes + 1));
}

// The start page reopens the last server at start; with that server stalled, closing the window ends
// the program at once instead of after the probe.
TEST(ProbePool, TheProgramEndsPromptlyWhileAProbeIsStalled) {
  StallingServer server;
  ASSERT_EQ(run_in_child([&] {
              Client client;
              ASSERT_TRUE(start_page::product_applied(client));
              start_page::seed(client, start_page::list_of({start_page::record(server.base(), "ingest", "Parado")}),
                               server.base());
            }),
            0);
  ClientProcess process;
  std::vector<X11Window> windows;
  ASSERT_TRUE(poll_until([&] { return !(windows = x11_windows_of(process.pid())).empty(); }, 20s));
  ASSERT_TRUE(server.wait_for_probes(1, 20s)) << "the start page did not reopen the saved server";

  request_close(windows.front());
  const auto closed = Clock::now();
  const ProcessResult result = process.wait(10s);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - closed);

  RecordProperty("exit_ms", static_cast<int>(took.count()));
  EXPECT_EQ(result.exit_status, 0) << result.standard_error;
  EXPECT_LT(took, 1200ms);
}

}  // namespace
}  // namespace vexo::test
