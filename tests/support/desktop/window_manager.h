#pragma once

#include <sys/types.h>

namespace vexo::test {

// A window manager (openbox) on the test's display, for as long as this object lives.
class WindowManager {
 public:
  WindowManager();
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

 private:
  void stop();

  pid_t pid_ = -1;
};

}  // namespace vexo::test
