#include "gtk/background.h"

#include <glib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "gtk/gobject.h"

namespace vexo {
namespace {

std::mutex running_mutex;
std::condition_variable running_changed;
int running = 0;

gboolean run_continuation(gpointer data) {
  auto* continuation = static_cast<MainLoopContinuation*>(data);
  try {
    if (*continuation) (*continuation)();
  } catch (...) {
    // A failed answer to a page must not take the main loop down.
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

void run_off_main_loop(std::function<MainLoopContinuation()> work) {
  {
    std::lock_guard lock(running_mutex);
    ++running;
  }
  std::thread([work = std::move(work)] {
    MainLoopContinuation continuation;
    try {
      continuation = work();
    } catch (...) {
    }
    g_idle_add_full(G_PRIORITY_DEFAULT, run_continuation, new MainLoopContinuation(std::move(continuation)),
                    delete_user_data<MainLoopContinuation>);
    std::lock_guard lock(running_mutex);
    --running;
    running_changed.notify_all();
  }).detach();
}

void wait_for_background_work(std::chrono::milliseconds limit) {
  std::unique_lock lock(running_mutex);
  running_changed.wait_for(lock, limit, [] { return running == 0; });
}

}  // namespace vexo
