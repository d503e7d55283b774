/*
 * Gives the failure tests real faults to work with: a server that stops and returns on the same
 * port, a TLS server with a self-signed certificate, and web processes killed with SIGKILL. The
 * processes to kill are found through /proc, by name and by descent from the test itself. Other
 * helpers poll what a window shows until a condition holds, and catch what is written to standard
 * error. Files go under the test desktop's root, so that session must be there before
 * SelfSignedServer or StandardErrorCapture is made.
 */
#include "failures/failure_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "support/desktop/desktop_session.h"

namespace vexo::test::failures {
namespace {

HttpResponse titled(const std::string& title) {
  return HttpResponse{.body = "<!DOCTYPE html><title>" + title + "</title><h1>" + title + "</h1>"};
}

// A file that cannot be opened gives an empty string and no error. The /proc readers count on
// this, since a process may end between being listed and being read.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct ProcessInfo {
  pid_t parent = 0;
  double started = 0;  // seconds after boot
};

// Every process of the machine with its parent and start time, from /proc.
std::map<pid_t, ProcessInfo> processes() {
  static const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  std::map<pid_t, ProcessInfo> result;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // Only the folders named by a number are processes.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_file(entry.path() / "stat");
    // pid (comm) state ppid ... starttime is the 22nd field; the name may hold spaces and
    // parentheses, the last ")" ends it.
    const std::size_t end = stat.rfind(')');
    if (end == std::string::npos) continue;
    // Skipping the parenthesis and the space makes the state, field 3 of the line, fields[0]. The
    // parent, field 4, is then fields[1] and the start time, field 22, is fields[19]; hence the
    // check for 20 fields.
    std::istringstream rest(stat.substr(end + 2));
    std::vector<std::string> fields{std::istream_iterator<std::string>(rest), std::istream_iterator<std::string>()};
    if (fields.size() < 20) continue;
    result[static_cast<pid_t>(std::stoi(name))] = {static_cast<pid_t>(std::stoi(fields[1])),
                                                   std::stod(fields[19]) / ticks};
  }
  return result;
}

// Counts from boot like ProcessInfo::started, so the difference of the two is an age.
double uptime() {
  std::istringstream in(read_file("/proc/uptime"));
  double seconds = 0;
  in >> seconds;
  return seconds;
}

// Follows the parents upwards through the snapshot; a process is not its own descendant. A parent
// missing from the snapshot ends the search, and 16 steps bound it.
bool descends_from(pid_t pid, pid_t ancestor, const std::map<pid_t, ProcessInfo>& all) {
  for (int depth = 0; depth < 16 && pid > 1; ++depth) {
    const auto found = all.find(pid);
    if (found == all.end()) return false;
    if (found->second.parent == ancestor) return true;
    pid = found->second.parent;
  }
  return false;
}

// This test's web processes, with their age in seconds.
std::map<pid_t, double> web_processes() {
  // The list is taken before the clock is read, so a listed process cannot seem to have started
  // after now.
  const auto all = processes();
  const double now = uptime();
  std::map<pid_t, double> found;
  for (const auto& [pid, info] : all) {
    // The kernel keeps 15 characters of the name.
    if (read_file("/proc/" + std::to_string(pid) + "/comm") != "WebKitWebProces\n") continue;
    if (descends_from(pid, getpid(), all)) found[pid] = now - info.started;
  }
  return found;
}

// Binding to port 0 lets the kernel choose, and getsockname tells which port it was. The port is
// not held after the return.
std::uint16_t free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    throw std::runtime_error("no free port");
  }
  close(fd);
  return ntohs(address.sin_port);
}

bool accepts_connections(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

// Runs a program to its end with its output discarded. Returns its exit status, 127 if it could
// not be started, or -1 if a signal ended it.
int run(const std::vector<std::string>& arguments) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // _exit leaves out the exit handlers and buffered output that the child copied from the test.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// The first start() must find port_ at 0, which lets HttpServer choose; the port is kept from then
// on, so base_ stays true across restarts.
ComingAndGoingServer::ComingAndGoingServer(Routes extra_routes) : extra_routes_(std::move(extra_routes)) {
  start();
  port_ = server_->port();
  base_ = server_->base();
}

// The recorded requests go with the server, so count() is 0 until it runs again and then starts
// afresh.
void ComingAndGoingServer::stop() { server_.reset(); }

void ComingAndGoingServer::start() {
  // Each start makes a new HttpServer, so every route has to be registered again, the extra ones
  // last.
  server_ = port_ == 0 ? std::make_unique<HttpServer>() : std::make_unique<HttpServer>(port_);
  server_->route("/tela", [](const HttpRequest&) { return titled("Tela do servidor"); });
  server_->route("/outra", [](const HttpRequest&) { return titled("Outra tela"); });
  if (extra_routes_) extra_routes_(*server_);
}

std::size_t ComingAndGoingServer::count(std::string_view method, std::string_view path) const {
  if (!server_) return 0;
  std::size_t n = 0;
  for (const HttpRequest& request : server_->requests()) {
    if (request.method == method && request.path == path) ++n;
  }
  return n;
}

// A page that gives no answer within two seconds, or answers with something other than an object,
// counts as not there yet and is asked again until the deadline.
bool screen_becomes(Client& client, std::string_view label, const std::function<bool(const nlohmann::json&)>& condition,
                    std::chrono::milliseconds deadline) {
  return client.wait_until(
      [&] {
        const auto shown = client.try_js(label, kScreenScript, std::chrono::seconds(2));
        return shown && shown->is_object() && condition(*shown);
      },
      deadline);
}

nlohmann::json screen(Client& client, std::string_view label) { return client.js(label, kScreenScript); }

int back_list_length(Client& client, std::string_view label) {
  GList* back = webkit_back_forward_list_get_back_list(webkit_web_view_get_back_forward_list(client.view(label)));
  const int length = static_cast<int>(g_list_length(back));
  // The list's links belong to the caller, the items in it to WebKit, so only the links are freed.
  g_list_free(back);
  return length;
}

int kill_web_processes(Client& client) {
  // The engine cannot survive a web process killed while it is still being started (it aborts on
  // the missing handshake): wait until every one of them has been running for a moment.
  std::map<pid_t, double> found;
  // The processes are looked up anew on each round, so one that has just appeared holds the kill
  // back until it too is a second old.
  const bool settled = client.wait_until(
      [&] {
        found = web_processes();
        return !found.empty() &&
               std::all_of(found.begin(), found.end(), [](const auto& process) { return process.second >= 1.0; });
      },
      std::chrono::seconds(15));
  // Zero tells the caller that nothing was killed.
  if (!settled) return 0;
  int killed = 0;
  for (const auto& [pid, age] : found) {
    if (kill(pid, SIGKILL) == 0) ++killed;
  }
  return killed;
}

SelfSignedServer::SelfSignedServer() : folder_(desktop().root() / "tls"), port_(free_port()) {
  std::filesystem::create_directories(folder_);
  const std::string key = (folder_ / "chave.pem").string();
  const std::string certificate = (folder_ / "certificado.pem").string();
  // The certificate is valid for a day and names the very address it is served from, which leaves
  // its being self-signed as the ground for refusing it.
  if (run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
           "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", certificate}) != 0) {
    throw std::runtime_error("openssl could not make a certificate");
  }
  pid_ = fork();
  if (pid_ == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    const std::string accept = "127.0.0.1:" + std::to_string(port_);
    execlp("openssl", "openssl", "s_server", "-accept", accept.c_str(), "-cert", certificate.c_str(), "-key",
           key.c_str(), "-www", "-quiet", nullptr);
    _exit(127);
  }
  // The child needs a moment before it listens; without this wait a test could meet a refused
  // connection instead of a refused certificate.
  if (!poll_until([&] { return accepts_connections(port_); }, std::chrono::seconds(10))) {
    throw std::runtime_error("openssl s_server did not start");
  }
}

SelfSignedServer::~SelfSignedServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Waiting after the signal reaps the child, and its port is closed by the time the destructor
    // returns.
    waitpid(pid_, nullptr, 0);
  }
}

// Flushing first sends earlier text to the old destination. dup2 leaves close-on-exec off, so
// programs started during the capture write to the file as well.
StandardErrorCapture::StandardErrorCapture() : file_(desktop().root() / "stderr.txt") {
  std::fflush(stderr);
  saved_ = dup(STDERR_FILENO);
  const int fd = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  dup2(fd, STDERR_FILENO);
  close(fd);
}

StandardErrorCapture::~StandardErrorCapture() {
  std::fflush(stderr);
  // Standard error must be back in place before the captured text is printed, or the text would
  // land in the capture file again.
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  // What the client said stays visible in the test's own output.
  std::fputs(text().c_str(), stderr);
}

std::string StandardErrorCapture::text() const {
  std::fflush(stderr);
  return read_file(file_);
}

}  // namespace vexo::test::failures
