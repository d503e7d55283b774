/*
 * Runs openbox as a child process and returns from the constructor only once it manages the
 * display.
 */
#include "support/desktop/window_manager.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/desktop/desktop_session.h"
#include "support/desktop/x11_windows.h"

namespace vexo::test {

using namespace std::chrono_literals;

WindowManager::WindowManager() {
  // Sets DISPLAY before the fork, so that openbox inherits it.
  desktop();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    execlp("openbox", "openbox", "--sm-disable", nullptr);
    // Reached only if exec failed; _exit skips the exit handlers copied from the test process.
    _exit(127);
  }
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!window_manager_running() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(20ms);
  }
  if (!window_manager_running()) {
    // A constructor that throws gets no destructor call, so the child is ended and reaped here.
    stop();
    throw std::runtime_error("openbox did not start");
  }
}

WindowManager::~WindowManager() { stop(); }

void WindowManager::stop() {
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace vexo::test
