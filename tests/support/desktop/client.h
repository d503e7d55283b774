#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "gtk/shell.h"
#include "support/desktop/desktop_session.h"

namespace vexo::test {

using namespace std::chrono_literals;

// The real client, started in this test process the way the program starts it (the same hooks,
// configuration and shell), in the private desktop of desktop(). The test drives the main loop
// itself: every wait below runs it until a condition holds or a deadline passes.
class Client {
 public:
  // Starts the client and waits until `principal` shows the start page (or `first_page_loaded` is
  // false: returns once the main window exists).
  explicit Client(bool wait_for_start_page = true);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  GtkApplication* app() const;

  GtkWindow* window(std::string_view label) const;  // nullptr when no window has that label
  WebKitWebView* view(std::string_view label) const;
  std::vector<std::string> labels() const;          // of the open windows, sorted
  std::string uri(std::string_view label) const;    // the web view's current address, "" if none
  std::string title(std::string_view label) const;  // the window's title

  // Runs the main loop until `condition` holds; false when `deadline` passed first.
  bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 15s);
  // Waits until the window's web view has finished loading `uri_prefix`...
  bool wait_for_page(std::string_view label, std::string_view uri_prefix, std::chrono::milliseconds deadline = 15s);
  // Runs the main loop for a short while, letting pending events through (never a substitute for
  // waiting on a condition).
  void pump(std::chrono::milliseconds duration = 100ms);

  // Runs `body` as the body of an async function in the page's main world, awaiting promises, and
  // returns its value as JSON (undefined -> null). A thrown exception fails the test and gives null.
  nlohmann::json js(std::string_view label, std::string_view body, std::chrono::milliseconds deadline = 15s);
  // The same, returning the message of the exception the body throws, or "" when it throws none.
  std::string js_error(std::string_view label, std::string_view body, std::chrono::milliseconds deadline = 15s);
  // Like js(), for a page that may be left while the body runs: nullopt, and no failure, when the
  // body did not complete.
  std::optional<nlohmann::json> try_js(std::string_view label, std::string_view body,
                                       std::chrono::milliseconds deadline = 5s);

  // Loads `address` in the window and waits for that load to finish: false when it did not finish in
  // time or the window shows another address then.
  bool load(std::string_view label, const std::string& address, std::chrono::milliseconds deadline = 15s);

  // Calls window.vexoDesktop.invoke(command, args) in the page: {"ok": true, "value": ...} or
  // {"ok": false, "error": "<the rejection reason as text>"}.
  nlohmann::json invoke(std::string_view label, std::string_view command, const nlohmann::json& args = nullptr);

  void close(std::string_view label);  // as if the user closed the window
  // Destroys every window, as the last close would, and lets the engine settle.
  void close_all();

 private:
  struct JsOutcome {
    bool done = false;
    bool ok = false;
    nlohmann::json value;
    std::string error;
  };
  JsOutcome run_js(std::string_view label, std::string_view body, std::chrono::milliseconds deadline);

  std::unique_ptr<Shell> shell_;
};

// Runs `body` in a child process of its own (a fresh process is a fresh start of the client) and
// returns its exit status: 0 when the body ran to its end without a failed assertion. Use it for
// tests that start the client more than once; the parent must not start a Client itself.
int run_in_child(const std::function<void()>& body, std::chrono::seconds deadline = 90s);

// Kills this process and every process it started (the engine's among them) at once, as a crash or
// the system would: nothing gets to save anything. Never returns.
[[noreturn]] void kill_this_process_and_its_descendants();

// Checks `condition` every few milliseconds, without running a main loop (for what happens in
// other processes); false when `deadline` passed first.
bool poll_until(const std::function<bool()>& condition, std::chrono::milliseconds deadline);

// Result of running the real executable.
struct ProcessResult {
  int exit_status = -1;  // -1: killed after the deadline
  std::string standard_error;
};

class ClientProcess {
 public:
  // Starts the client's executable in the test's desktop, with its standard error captured.
  // `before_exec` runs in the new process just before the executable replaces it (to change its
  // environment, for instance).
  explicit ClientProcess(const std::function<void()>& before_exec = {});
  ~ClientProcess();
  ClientProcess(const ClientProcess&) = delete;
  ClientProcess& operator=(const ClientProcess&) = delete;
  pid_t pid() const { return pid_; }
  bool running();
  // Waits for it to end; kills it after the deadline.
  ProcessResult wait(std::chrono::milliseconds deadline = 20s);

 private:
  pid_t pid_ = -1;
  int stderr_fd_ = -1;
  std::string stderr_;
  int status_ = -2;
};

}  // namespace vexo::test
