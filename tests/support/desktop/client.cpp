/*
 * Runs the real client inside the test process and drives its main loop, and starts child
 * processes for tests that need a separate one. Client's waits come down to wait_until, which runs
 * the default main context on the calling thread, so script results and load events are delivered
 * while a wait runs. js, js_error and try_js share run_js and differ in how they treat failure.
 * run_in_child forks the test itself, while ClientProcess executes the client's binary; both watch
 * their child by polling, without a main loop.
 */
#include "support/desktop/client.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "gtk/gobject.h"
#include "gtk/startup.h"
#include "gtk/windows.h"
#include "support/desktop/load_counter.h"

namespace vexo::test {

using Clock = std::chrono::steady_clock;

Client::Client(bool wait_for_start_page) {
  desktop();
  curl_global_init(CURL_GLOBAL_DEFAULT);
  shell_ = build_client();
  if (!shell_) throw std::runtime_error("the client did not start");
  shell_->activate();
  if (wait_for_start_page) {
    EXPECT_TRUE(wait_for_page(kMainWindowLabel, "vexo://localhost/index.html")) << "start page did not load";
  } else {
    EXPECT_TRUE(wait_until([&] { return window(kMainWindowLabel) != nullptr; }));
  }
}

Client::~Client() {
  // close_all() reaches the application through shell_, so it comes before the reset. pump() needs
  // no shell and lets work left over from the teardown run.
  close_all();
  shell_.reset();
  pump(200ms);
}

void Client::close_all() {
  // Takes the head of the list anew each time: destroying a window changes the list, so a saved
  // next pointer could dangle.
  for (GList* item = gtk_application_get_windows(app()); item; item = gtk_application_get_windows(app())) {
    gtk_window_destroy(GTK_WINDOW(item->data));
  }
  pump(200ms);
}

GtkApplication* Client::app() const { return shell_->application(); }

GtkWindow* Client::window(std::string_view label) const { return find_window(app(), label); }

WebKitWebView* Client::view(std::string_view label) const { return web_view_of(window(label)); }

std::vector<std::string> Client::labels() const {
  std::vector<std::string> result;
  for (GList* item = gtk_application_get_windows(app()); item; item = item->next) {
    result.push_back(label_of(GTK_WINDOW(item->data)));
  }
  // GTK lists the most recently focused window first; sorting makes the result independent of
  // focus.
  std::sort(result.begin(), result.end());
  return result;
}

std::string Client::uri(std::string_view label) const {
  WebKitWebView* web_view = view(label);
  const char* address = web_view ? webkit_web_view_get_uri(web_view) : nullptr;
  return address ? address : "";
}

std::string Client::title(std::string_view label) const {
  GtkWindow* found = window(label);
  const char* text = found ? gtk_window_get_title(found) : nullptr;
  return text ? text : "";
}

bool Client::wait_until(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto until = Clock::now() + deadline;
  // The tick does nothing but wake the loop: without it, a blocking iteration with no events would
  // not return to check the condition and the deadline.
  guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool met = condition();
  while (!met && Clock::now() < until) {
    g_main_context_iteration(nullptr, TRUE);
    met = condition();
  }
  g_source_remove(tick);
  return met;
}

bool Client::wait_for_page(std::string_view label, std::string_view uri_prefix, std::chrono::milliseconds deadline) {
  return wait_until(
      [&] {
        // Looked up again at each check, since the window may appear or go away during the wait.
        WebKitWebView* web_view = view(label);
        return web_view && uri(label).starts_with(uri_prefix) && !webkit_web_view_is_loading(web_view);
      },
      deadline);
}

void Client::pump(std::chrono::milliseconds duration) { wait_until([] { return false; }, duration); }

Client::JsOutcome Client::run_js(std::string_view label, std::string_view body, std::chrono::milliseconds deadline) {
  // Shared with the callback, which may run after this method has timed out and returned. Pending
  // holds its own reference, so a late result is written to live memory and freed there.
  auto outcome = std::make_shared<JsOutcome>();
  WebKitWebView* web_view = view(label);
  if (!web_view) {
    outcome->done = true;
    outcome->error = "no window labelled " + std::string(label);
    return *outcome;
  }
  const std::string source(body);
  struct Pending {
    std::shared_ptr<JsOutcome> outcome;
  };
  webkit_web_view_call_async_javascript_function(
      web_view, source.c_str(), static_cast<gssize>(source.size()), nullptr, nullptr, nullptr, nullptr,
      [](GObject* object, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GError* raw_error = nullptr;
        auto value = GObjectPtr<JSCValue>::adopt(
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(object), result, &raw_error));
        GErrorPtr error(raw_error);
        JsOutcome& out = *pending->outcome;
        out.done = true;
        if (error) {
          out.error = error->message;
          return;
        }
        out.ok = true;
        // A value of undefined leaves out.value null. The parse is told not to throw, because an
        // exception must not unwind through GLib's C frames.
        if (value && !jsc_value_is_undefined(value.get())) {
          GCharPtr json(jsc_value_to_json(value.get(), 0));
          if (json) out.value = nlohmann::json::parse(json.get(), nullptr, false);
        }
      },
      new Pending{outcome});
  if (!wait_until([&] { return outcome->done; }, deadline)) outcome->error = "script timed out";
  return *outcome;
}

nlohmann::json Client::js(std::string_view label, std::string_view body, std::chrono::milliseconds deadline) {
  JsOutcome outcome = run_js(label, body, deadline);
  EXPECT_TRUE(outcome.ok) << "script failed in " << label << ": " << outcome.error << "\n" << body;
  return outcome.value;
}

std::string Client::js_error(std::string_view label, std::string_view body, std::chrono::milliseconds deadline) {
  JsOutcome outcome = run_js(label, body, deadline);
  // A missing window or a timeout also gives a message here, so a non-empty result does not by
  // itself prove that the body threw.
  return outcome.ok ? "" : outcome.error;
}

std::optional<nlohmann::json> Client::try_js(std::string_view label, std::string_view body,
                                            std::chrono::milliseconds deadline) {
  JsOutcome outcome = run_js(label, body, deadline);
  if (!outcome.ok) return std::nullopt;
  return outcome.value;
}

bool Client::load(std::string_view label, const std::string& address, std::chrono::milliseconds deadline) {
  WebKitWebView* web_view = view(label);
  if (!web_view) return false;
  // Connected before the load starts, so its end cannot be missed. Waiting on the address alone
  // would succeed at once when the window already shows it.
  LoadCounter loads(web_view);
  webkit_web_view_load_uri(web_view, address.c_str());
  return wait_until([&] { return loads.finished() > 0; }, deadline) && uri(label) == address;
}

nlohmann::json Client::invoke(std::string_view label, std::string_view command, const nlohmann::json& args) {
  // Handling the rejection inside the script makes it an ordinary result, so js() does not fail
  // the test for it. undefined becomes null because JSON would drop the member.
  const std::string body = "return await window.vexoDesktop.invoke(" + nlohmann::json(std::string(command)).dump() +
                           ", " + args.dump() +
                           ").then(v => ({ok: true, value: v === undefined ? null : v}),"
                           " e => ({ok: false, error: String(e), type: typeof e}));";
  return js(label, body);
}

void Client::close(std::string_view label) {
  // Asks for the close instead of destroying, so the window's close-request handlers run and may
  // refuse; the wait therefore has a limit.
  if (GtkWindow* found = window(label)) gtk_window_close(found);
  wait_until([&] { return window(label) == nullptr; }, 5s);
}

namespace {

// The parent process of every process on the machine, read from /proc.
std::vector<std::pair<pid_t, pid_t>> process_parents() {
  std::vector<std::pair<pid_t, pid_t>> parents;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // The process name stands in parentheses and may itself hold spaces or parentheses, so the
    // last one counts: "42 (a) b) S 7" gives state S and parent 7. A process that has just ended
    // yields an empty line and is skipped.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    parents.emplace_back(static_cast<pid_t>(std::stoi(name)), parent);
  }
  return parents;
}

}  // namespace

void kill_this_process_and_its_descendants() {
  std::vector<pid_t> tree{getpid()};
  const auto parents = process_parents();
  // The list grows while it is walked, so children of children are found too. Indexes are used
  // because push_back may move the elements.
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (const auto& [pid, parent] : parents) {
      if (parent == tree[i]) tree.push_back(pid);
    }
  }
  // Stop them all first, so none of them notices another one going and cleans up.
  for (std::size_t i = 1; i < tree.size(); ++i) kill(tree[i], SIGSTOP);
  // From the last found down to index 1; this process, at index 0, must go last, or the others
  // would be left stopped.
  for (std::size_t i = tree.size(); i-- > 1;) kill(tree[i], SIGKILL);
  kill(getpid(), SIGKILL);
  _exit(137);
}

bool poll_until(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto until = Clock::now() + deadline;
  while (!condition()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Whether every other thread of this process sleeps (in poll, accept, a wait): none of them is then
// inside the allocator.
bool other_threads_asleep() {
  const std::string self = std::to_string(gettid());
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
    if (entry.path().filename() == self) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'S') return false;
  }
  return true;
}
#endif

// AddressSanitizer's allocator (GCC 12's) takes no lock around fork: a child forked while another
// thread of the test (an HTTP server's, starting or ending) is inside it inherits a lock that never
// opens. Under that sanitizer the fork waits for the other threads to sleep; the normal allocator
// needs nothing of the sort.
void before_fork() {
#if defined(__SANITIZE_ADDRESS__)
  // Scans twice in a row, as a thread already passed by the first scan may have woken since. The
  // fork goes ahead after 2 s in either case.
  poll_until([] { return other_threads_asleep() && other_threads_asleep(); }, 2s);
#endif
}

}  // namespace

int run_in_child(const std::function<void()>& body, std::chrono::seconds deadline) {
  desktop();
  // The child inherits unflushed buffers and would print their contents a second time.
  std::fflush(stdout);
  std::fflush(stderr);
  before_fork();
  const pid_t pid = fork();
  if (pid == 0) {
    try {
      body();
    } catch (const std::exception& error) {
      ADD_FAILURE() << "exception in child: " << error.what();
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // _exit: the parent owns the desktop, whose static owner must not be torn down here.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  // waitpid gives 0 while the child runs. On a timeout the child is killed and then reaped, so no
  // zombie remains; a child ended by a signal also gives -1.
  if (!poll_until([&] { return waitpid(pid, &status, WNOHANG) != 0; }, deadline)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ClientProcess::ClientProcess(const std::function<void()>& before_exec) {
  desktop();
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  before_fork();
  pid_ = fork();
  if (pid_ == 0) {
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    // Standard error already goes to the pipe, so whatever the hook prints is captured too.
    if (before_exec) before_exec();
    execl(VEXO_CLIENT_EXECUTABLE, VEXO_CLIENT_EXECUTABLE, nullptr);
    _exit(127);
  }
  // The parent must drop its write end, or reading would never reach the end of the stream after
  // the child exits.
  close(fds[1]);
  stderr_fd_ = fds[0];
  fcntl(stderr_fd_, F_SETFL, O_NONBLOCK);
}

ClientProcess::~ClientProcess() {
  if (running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (stderr_fd_ >= 0) ::close(stderr_fd_);
}

bool ClientProcess::running() {
  // -2 means not yet reaped. Once reaped, the pid may be given to another process, so it is
  // neither waited for nor killed again.
  if (status_ != -2) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == 0) return true;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return false;
}

ProcessResult ClientProcess::wait(std::chrono::milliseconds deadline) {
  const auto until = Clock::now() + deadline;
  char buffer[4096];
  while (running() && Clock::now() < until) {
    // Empties the pipe while waiting: a child that filled it would block on its next write and
    // never end. The descriptor is non-blocking, so read returns at once when there is nothing.
    ssize_t n;
    while ((n = read(stderr_fd_, buffer, sizeof buffer)) > 0) stderr_.append(buffer, static_cast<std::size_t>(n));
    std::this_thread::sleep_for(20ms);
  }
  if (running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    status_ = -1;
  }
  // Collects what was written between the last read and the end of the process.
  ssize_t n;
  while ((n = read(stderr_fd_, buffer, sizeof buffer)) > 0) stderr_.append(buffer, static_cast<std::size_t>(n));
  return {status_, stderr_};
}

}  // namespace vexo::test
