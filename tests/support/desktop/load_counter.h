#pragma once

#include <webkit/webkit.h>

namespace vexo::test {

// Counts the loads a web view finishes from now on, without asking its page (which a load replaces).
class LoadCounter {
 public:
  explicit LoadCounter(WebKitWebView* view);
  ~LoadCounter();
  LoadCounter(const LoadCounter&) = delete;
  LoadCounter& operator=(const LoadCounter&) = delete;

  int finished() const { return finished_; }

 private:
  WebKitWebView* view_;
  int finished_ = 0;
  gulong handler_;
};

}  // namespace vexo::test
