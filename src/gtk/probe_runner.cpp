#include "gtk/probe_runner.h"

#include <glib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

#include "core/http_failure_text.h"
#include "core/http_get.h"
#include "gtk/gobject.h"

namespace vexo {
namespace {

// Workers may still be running while the process ends and its static objects are destroyed: what they
// touch is trivially destructible (these counters), heap objects that are never freed (the pool), or
// their own job.

constinit std::atomic<int> running_probes{0};

bool take_place() {
  int running = running_probes.load();
  do {
    if (running >= kMaxRunningProbes) return false;
  } while (!running_probes.compare_exchange_weak(running, running + 1));
  return true;
}

void give_place_back() { running_probes.fetch_sub(1); }

// Whether a job is still waiting for its thread, runs, or was given up because its thread could not
// start (the pool keeps it queued then, and may still hand it to a thread later).
enum JobState : int { kQueued, kStarted, kDropped };

struct Job {
  std::string endereco;
  std::uint64_t id = 0;  // of the page answer it owes
  std::shared_ptr<std::atomic<int>> state = std::make_shared<std::atomic<int>>(kQueued);
};

class PendingAnswers;
PendingAnswers& pending_answers();

// The page answers still owed, by job. Main loop only.
class PendingAnswers {
 public:
  std::uint64_t add(std::function<void(const ProbeOutcome&)> answer) {
    const std::uint64_t id = next_id_++;
    auto watched = std::make_unique<std::uint64_t>(id);
    Pending& pending = pending_[id];
    pending.answer = std::move(answer);
    pending.watchdog = g_timeout_add_full(G_PRIORITY_DEFAULT, kProbeAnswerDeadlineMs, on_deadline, watched.release(),
                                          delete_user_data<std::uint64_t>);
    return id;
  }

  // Answers the page for job `id`, unless it was answered already.
  void settle(std::uint64_t id, const ProbeOutcome& outcome) {
    const auto found = pending_.find(id);
    if (found == pending_.end()) return;  // a late worker: the page has its answer
    Pending pending = std::move(found->second);
    pending_.erase(found);
    if (pending.watchdog != 0) g_source_remove(pending.watchdog);
    try {
      pending.answer(outcome);
    } catch (...) {
      // A failed answer to a page must not take the main loop down.
    }
  }

 private:
  struct Pending {
    std::function<void(const ProbeOutcome&)> answer;
    guint watchdog = 0;
  };

  // The worker has not answered in time: the page gets the time-limit text, the worker keeps its place.
  static gboolean on_deadline(gpointer data) {
    const std::uint64_t id = *static_cast<std::uint64_t*>(data);
    PendingAnswers& self = pending_answers();
    const auto found = self.pending_.find(id);
    if (found == self.pending_.end()) return G_SOURCE_REMOVE;
    found->second.watchdog = 0;  // this very source, which ends by returning
    try {
      self.settle(id, ProbeFailure{probe_time_limit_text()});
    } catch (...) {
      self.pending_.erase(id);  // out of memory: the call's owner answers it on the way out
    }
    return G_SOURCE_REMOVE;
  }

  std::unordered_map<std::uint64_t, Pending> pending_;
  std::uint64_t next_id_ = 1;
};

// Never destroyed: a page answer owed at exit holds engine objects that must not be released then.
PendingAnswers& pending_answers() {
  static auto* const answers = new PendingAnswers;
  return *answers;
}

struct Delivery {
  std::uint64_t id;
  ProbeOutcome outcome;
};

gboolean deliver(gpointer data) {
  const auto& delivery = *static_cast<Delivery*>(data);
  pending_answers().settle(delivery.id, delivery.outcome);
  return G_SOURCE_REMOVE;
}

ProbeOutcome probe_without_throwing(const std::string& endereco) {
  try {
    return probe_server(endereco);
  } catch (...) {
    return ProbeFailure{probe_failed_text()};
  }
}

void run_job(gpointer data, gpointer) {
  const std::unique_ptr<Job> job(static_cast<Job*>(data));
  int queued = kQueued;
  if (!job->state->compare_exchange_strong(queued, kStarted)) return;  // given up; its place is back already
  ProbeOutcome outcome = probe_without_throwing(job->endereco);
  give_place_back();
  try {
    g_idle_add_full(G_PRIORITY_DEFAULT, deliver, new Delivery{job->id, std::move(outcome)}, delete_user_data<Delivery>);
  } catch (...) {
    // Out of memory: the page's deadline answers it.
  }
}

// Threads are made when probes need them and shared with GLib's other pools; never freed.
GThreadPool* probe_pool() {
  static GThreadPool* const pool = g_thread_pool_new(run_job, nullptr, kMaxRunningProbes, FALSE, nullptr);
  return pool;
}

}  // namespace

void run_probe(std::string endereco, std::function<void(const ProbeOutcome&)> answer) {
  auto job = std::make_unique<Job>(Job{.endereco = std::move(endereco)});
  if (!take_place()) {
    answer(ProbeFailure{too_many_probes_text()});
    return;
  }
  try {
    job->id = pending_answers().add(std::move(answer));
  } catch (...) {
    give_place_back();
    throw;
  }
  const std::uint64_t id = job->id;
  const auto state = job->state;
  GError* raw_error = nullptr;
  if (g_thread_pool_push(probe_pool(), job.release(), &raw_error)) return;
  const GErrorPtr error(raw_error);
  // No thread could start. The job stays queued: a thread that takes it later finds it given up.
  int queued = kQueued;
  if (state->compare_exchange_strong(queued, kDropped)) {
    give_place_back();
    pending_answers().settle(id, ProbeFailure{probe_failed_text()});
  }
}

void stop_probes() { end_all_http_exchanges(); }

}  // namespace vexo
