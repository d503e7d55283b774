#pragma once

// A small HTTP/1.1 server on a loopback address, started by a test (or the demo) in its own process.
// One thread per connection; keep-alive and "Connection: close" are honoured and every answer carries
// Content-Length. Request bodies are consumed, not kept (a chunked one ends the connection after the
// answer). Paths are matched as sent, without percent-decoding. Every socket is close-on-exec, so children that the process forks and execs inherit
// nothing from it; they reach the server over TCP like any other client.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace vexo::test {

namespace detail {
// Owns one file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  void reset();

 private:
  int fd_ = -1;
};
}  // namespace detail

struct HttpRequest {
  std::string method;
  std::string target;  // as sent: path and query
  std::string path;
  std::string query;   // without the "?"
  std::vector<std::pair<std::string, std::string>> headers;

  // Value of the first header with that name, compared case-insensitively; "" when absent.
  std::string header(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::string content_type = "text/html; charset=utf-8";  // empty: no Content-Type header at all
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // extra headers, sent as given
};

class HttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;
  // Writes raw bytes itself and may block or stall; the server closes the fd after it returns.
  using RawHandler = std::function<void(int client_fd, const HttpRequest&)>;

  HttpServer();  // 127.0.0.1, ephemeral port
  explicit HttpServer(std::uint16_t port, std::string bind_address = "127.0.0.1");
  // Stops accepting, unblocks stalled handlers (their sockets are shut down) and joins every thread.
  ~HttpServer();

  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Exact path match, query ignored. Thread-safe; may be called while serving.
  void route(std::string path, Handler handler);
  void route_raw(std::string path, RawHandler handler);
  // For unmatched paths; the default answers 404 "não encontrado".
  void fallback(Handler handler);

  std::uint16_t port() const;
  std::string base() const;  // "http://127.0.0.1:<port>"

  std::vector<HttpRequest> requests() const;  // every request received, in arrival order
  std::size_t count(std::string_view path) const;
  // Waits until count(path) >= n, or the deadline passes; returns whether it got there.
  bool wait_for(std::string_view path, std::size_t n, std::chrono::milliseconds deadline) const;

  // True once the destructor began; raw handlers that stall poll it.
  bool stopping() const;

 private:
  struct Connection;
  using Route = std::pair<Handler, RawHandler>;  // exactly one of the two is set

  void accept_loop();
  void serve(Connection& connection);
  void record(const HttpRequest& request);
  Route find_route(const std::string& path) const;
  void reap_finished_connections();

  std::string bind_address_;
  detail::UniqueFd listen_fd_;
  detail::UniqueFd wake_read_fd_;  // readable once stopping: wakes every poll() of the server
  detail::UniqueFd wake_write_fd_;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};

  mutable std::mutex routes_mutex_;
  std::map<std::string, Route, std::less<>> routes_;
  Handler fallback_;

  mutable std::mutex requests_mutex_;
  mutable std::condition_variable requests_changed_;
  std::vector<HttpRequest> requests_;

  std::mutex connections_mutex_;  // guards connections_ and every connection's fd
  std::list<std::unique_ptr<Connection>> connections_;

  std::thread accept_thread_;
};

// Sends all of `bytes` on a socket without raising SIGPIPE; false when the peer went away.
bool send_all(int fd, std::string_view bytes);

// Keeps a raw handler's connection open without sending anything, until the client closes it or the
// server stops. For answers that must stall.
void hold_open(int client_fd, const HttpServer& server);

}  // namespace vexo::test
