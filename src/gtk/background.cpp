#include "gtk/background.h"

#include <gio/gio.h>

#include <utility>

#include "gtk/gobject.h"

namespace vexo {
namespace {

struct Job {
  std::function<MainLoopContinuation()> work;
  MainLoopContinuation continuation;  // written by the task's thread, run once it returned
};

void run_work(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<Job*>(data);
  try {
    job->continuation = job->work();
  } catch (...) {
    // Work that failed has nothing to say on the main loop.
  }
  g_task_return_boolean(task, TRUE);
}

void run_continuation(GObject*, GAsyncResult* result, gpointer) {
  auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
  try {
    if (job->continuation) job->continuation();
  } catch (...) {
    // A failed answer must not take the main loop down.
  }
}

}  // namespace

void run_off_main_loop(std::function<MainLoopContinuation()> work) {
  GTask* task = g_task_new(nullptr, nullptr, run_continuation, nullptr);
  g_task_set_task_data(task, new Job{std::move(work), {}}, delete_user_data<Job>);
  g_task_run_in_thread(task, run_work);
  g_object_unref(task);
}

}  // namespace vexo
