/*
 * Starts the programs under test, each in a session and environment of its own, on data that a
 * Profile provides. environment_for turns the Profile's folders into HOME and the XDG variables;
 * launch and save_server each build an argument list and hand both to spawn, which returns the pid
 * of the new session's leader. launch returns at once and leaves ending the process to its caller,
 * while save_server waits for its child and clears the tree itself. A Profile must outlive the
 * processes using it, because its destructor deletes the folders.
 */
#include "bench/programs.h"

#include "bench/process_tree.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace vexo::bench {
namespace {

extern "C" char** environ;

// The environment every program gets: the benchmark's display and bus, the profile's folders, and
// nothing from the caller's desktop that could change what is measured (proxies, Wayland, portals
// and accessibility services, which the benchmark's bus does not offer; the tests run the same way).
std::vector<std::string> environment_for(const Profile& profile, const DisplaySession& session,
                                         const std::vector<std::pair<std::string, std::string>>& extra) {
  static const std::vector<std::string> dropped = {
      "DISPLAY",     "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_DATA_HOME", "XDG_CACHE_HOME",
      "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "HOME",  "http_proxy", "https_proxy", "all_proxy",
      "HTTP_PROXY",  "HTTPS_PROXY",     "ALL_PROXY", "GDK_BACKEND", "GSK_RENDERER", "GDK_DEBUG",
      "VEXO_RENDER", "VEXO_DEBUG",      "LIBGL_ALWAYS_SOFTWARE", "WEBKIT_DISABLE_COMPOSITING_MODE"};
  std::vector<std::string> result;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    // Names are compared whole: HOME=/root gives HOME and is dropped, while HOMEPAGE=x stays. An
    // entry without an equals sign counts as a name in full.
    const std::string name = text.substr(0, text.find('='));
    bool drop = false;
    for (const auto& gone : dropped) drop = drop || name == gone;
    if (!drop) result.push_back(text);
  }
  const auto& root = profile.root();
  const std::vector<std::pair<std::string, std::string>> common = {
      {"DISPLAY", session.display()},
      {"DBUS_SESSION_BUS_ADDRESS", session.bus_address()},
      {"HOME", (root / "home").string()},
      {"XDG_DATA_HOME", (root / "data").string()},
      {"XDG_CACHE_HOME", (root / "cache").string()},
      {"XDG_CONFIG_HOME", (root / "config").string()},
      {"XDG_RUNTIME_DIR", (root / "run").string()},
      {"GDK_BACKEND", "x11"},
      {"GTK_USE_PORTAL", "0"},
      {"NO_AT_BRIDGE", "1"},
      {"NO_PROXY", "*"},
  };
  for (const auto& [name, value] : common) result.push_back(name + "=" + value);
  for (const auto& [name, value] : extra) result.push_back(name + "=" + value);
  return result;
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::filesystem::path& log) {
  // These arrays borrow the strings' memory, so argv and environment must stay unchanged until
  // execve. They are built before the fork so that the child has nothing to allocate.
  std::vector<char*> args, env;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  for (const auto& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Makes the child a session leader, so the pid the parent gets is also the session's id.
    setsid();
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      close(out);
    }
    execve(args[0], args.data(), env.data());
    // Reached when execve fails. _exit skips the exit handlers and stdio buffers copied from the
    // parent; the caller still gets a pid and can learn of the failure from status 127.
    _exit(127);
  }
  return pid;
}

}  // namespace

Profile::Profile() {
  // Short: the engine's sandbox puts sockets under the runtime folder, whose path length is bounded.
  std::string pattern = "/tmp/vb-XXXXXX";
  // mkdtemp overwrites the six X characters in place, so afterwards pattern holds the real folder
  // name.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  for (const char* folder : {"home", "data", "cache", "config", "run", "chromium"}) {
    std::filesystem::create_directories(root_ / folder);
  }
  std::filesystem::permissions(root_ / "run", std::filesystem::perms::owner_all);
}

Profile::~Profile() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

pid_t launch(const Program& program, const Profile& profile, const DisplaySession& session, const std::string& url,
             const std::filesystem::path& log) {
  std::vector<std::string> argv{program.executable};
  // Chromium takes the URL as an option ahead of its arguments, a bare program takes it last, and
  // a client gets none.
  if (program.kind == Program::Kind::chromium) {
    argv.push_back("--app=" + url);
    argv.push_back("--user-data-dir=" + (profile.root() / "chromium").string());
  }
  argv.insert(argv.end(), program.arguments.begin(), program.arguments.end());
  if (program.kind == Program::Kind::bare) argv.push_back(url);
  return spawn(argv, environment_for(profile, session, program.environment), log);
}

bool save_server(const Profile& profile, const DisplaySession& session, const std::string& base,
                 const std::filesystem::path& log) {
  using namespace std::chrono_literals;
  const pid_t pid = spawn({VEXO_BENCH_PRIMER, base}, environment_for(profile, session, {}), log);
  int status = -1;
  const auto until = std::chrono::steady_clock::now() + 60s;
  // waitpid gives 0 while the primer runs. Its pid or an error ends the loop; after an error
  // status is still -1, so the result is false.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      status = -1;
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  // The engine's processes of the primer end with it; make sure before the client starts again.
  kill_tree(pid);
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string find_chromium() {
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return "";
}

}  // namespace vexo::bench
