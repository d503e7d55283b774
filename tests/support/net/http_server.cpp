/*
 * Serves HTTP over plain sockets with one accept thread and one thread per connection. Each
 * connection loops through reading a head, discarding the body, recording the request, then
 * looking up a route and answering, until one side wants to close. Routes, recorded requests and
 * connections each have their own mutex, so a handler can run while other threads register routes
 * or wait for requests. Shutdown relies on a flag plus a pipe whose byte stays unread, which keeps
 * every poll() on it returning at once; the destructor joins the accept thread before it touches
 * the connections.
 */
#include "support/net/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace vexo::test {

// Going back to -1 makes a second call harmless, so an explicit reset followed by the destructor
// closes the number once.
void detail::UniqueFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

struct HttpServer::Connection {
  detail::UniqueFd fd;  // reset under connections_mutex_, so the destructor never shuts down a reused number
  std::thread thread;
  // Set as the thread's last act, after it has let go of connections_mutex_; whoever sees it true
  // can join the thread with hardly any wait.
  std::atomic<bool> done{false};
};

namespace {

constexpr std::size_t kMaxHeadBytes = 64 * 1024;

[[noreturn]] void throw_errno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The sizes are compared first because std::equal reads as many characters of b as a has.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower_ascii(x) == lower_ascii(y); });
}

// A substring search, so the position in a list such as "keep-alive, Close" does not matter. Only
// the list is lowered: `token` must already be in lower case.
bool contains_token(std::string_view list, std::string_view token) {
  std::string lowered(list);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), lower_ascii);
  return lowered.find(token) != std::string::npos;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

const char* reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// Parses the request line and headers (the text before the blank line). Empty on malformed input.
std::optional<HttpRequest> parse_head(std::string_view head, std::string& version) {
  // "GET /a?x=1 HTTP/1.1" has its first space at 3 and its last at 10, giving the method "GET",
  // the 6-character target "/a?x=1" and the version "HTTP/1.1". With a single space, both searches
  // find the same one and the line is refused.
  HttpRequest request;
  std::size_t line_end = head.find("\r\n");
  const std::string_view request_line = head.substr(0, line_end);
  const std::size_t first_space = request_line.find(' ');
  const std::size_t last_space = request_line.rfind(' ');
  if (first_space == std::string_view::npos || last_space == first_space) return std::nullopt;
  request.method = request_line.substr(0, first_space);
  request.target = request_line.substr(first_space + 1, last_space - first_space - 1);
  version = request_line.substr(last_space + 1);
  if (request.method.empty() || request.target.empty() || version.rfind("HTTP/", 0) != 0) return std::nullopt;
  const std::size_t question = request.target.find('?');
  // Without a "?", `question` is npos and substr() takes the whole target as the path, leaving the
  // query empty.
  request.path = request.target.substr(0, question);
  if (question != std::string::npos) request.query = request.target.substr(question + 1);

  // The caller cuts the head before the blank line, so the last header has no "\r\n" after it: the
  // search then yields npos, that header is still parsed, and the loop ends. A head with no
  // headers skips the loop.
  while (line_end != std::string_view::npos) {
    const std::size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    const std::string_view line = head.substr(start, line_end == std::string_view::npos ? head.npos : line_end - start);
    if (line.empty()) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1))));
  }
  return request;
}

std::string format_response(const HttpResponse& response, bool head_only, bool closing) {
  // These statuses carry no body, so whatever the handler supplied is dropped and the length is
  // sent as 0.
  const bool bodiless = response.status == 204 || response.status == 304 || response.status < 200;
  const std::string_view body = bodiless ? std::string_view{} : std::string_view{response.body};
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + reason_phrase(response.status) + "\r\n";
  if (!response.content_type.empty()) out += "Content-Type: " + response.content_type + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
  if (closing) out += "Connection: close\r\n";
  out += "\r\n";
  // For HEAD the Content-Length above still counts the body that a GET would have received; only
  // the bytes are left out.
  if (!head_only) out += body;
  return out;
}

// HTTP/1.0 closes unless the client asks for keep-alive; later versions stay open unless it asks
// for close.
bool wants_close(const HttpRequest& request, std::string_view version) {
  const std::string connection = request.header("Connection");
  if (version == "HTTP/1.0") return !contains_token(connection, "keep-alive");
  return contains_token(connection, "close");
}

HttpResponse not_found(const HttpRequest&) {
  return HttpResponse{404, "text/plain; charset=utf-8", "não encontrado", {}};
}

}  // namespace

// An absent header and one with an empty value look the same to the caller.
std::string HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equals_ignoring_case(key, name)) return value;
  }
  return "";
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // send() may take only part of the bytes, so the loop drops what was accepted and offers the
    // rest again.
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

void hold_open(int client_fd, const HttpServer& server) {
  char discard[4096];
  while (!server.stopping()) {
    pollfd entry{client_fd, POLLIN, 0};
    // The 50 ms limit is what lets a silent connection notice that the server is stopping, since
    // this poll() does not watch the wake pipe.
    const int ready = ::poll(&entry, 1, 50);
    if (ready < 0 && errno != EINTR) return;
    if (ready > 0 && ::recv(client_fd, discard, sizeof discard, 0) <= 0) return;  // the client hung up
  }
}

HttpServer::HttpServer() : HttpServer(0) {}

HttpServer::HttpServer(std::uint16_t port, std::string bind_address)
    : bind_address_(std::move(bind_address)), fallback_(not_found) {
  sockaddr_storage address{};
  socklen_t address_size = 0;
  // Both pointers view the same storage; the family set by whichever parse succeeds decides which
  // one is meaningful afterwards.
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  if (::inet_pton(AF_INET, bind_address_.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    address_size = sizeof *v4;
  } else if (::inet_pton(AF_INET6, bind_address_.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    address_size = sizeof *v6;
  } else {
    throw std::invalid_argument("HttpServer: not an IP address: " + bind_address_);
  }

  listen_fd_ = detail::UniqueFd(::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (listen_fd_.get() < 0) throw_errno("HttpServer: socket");
  // Lets a fixed port be bound again while connections of an earlier server still linger in
  // TIME_WAIT.
  const int on = 1;
  ::setsockopt(listen_fd_.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(listen_fd_.get(), reinterpret_cast<sockaddr*>(&address), address_size) != 0)
    throw_errno("HttpServer: bind");
  if (::listen(listen_fd_.get(), 128) != 0) throw_errno("HttpServer: listen");
  // With port 0 the kernel picks the port at bind time, so the real number has to be read back
  // from the socket.
  if (::getsockname(listen_fd_.get(), reinterpret_cast<sockaddr*>(&address), &address_size) != 0)
    throw_errno("HttpServer: getsockname");
  port_ = ntohs(address.ss_family == AF_INET ? v4->sin_port : v6->sin6_port);

  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) throw_errno("HttpServer: pipe2");
  wake_read_fd_ = detail::UniqueFd(wake[0]);
  wake_write_fd_ = detail::UniqueFd(wake[1]);

  // Started last: the loop uses the sockets and the pipe made above, and a failure before this
  // point throws with no thread running.
  accept_thread_ = std::thread([this] { accept_loop(); });
}

HttpServer::~HttpServer() {
  stopping_ = true;
  const char byte = 1;
  while (::write(wake_write_fd_.get(), &byte, 1) < 0 && errno == EINTR) {
  }
  // Once the accept thread is gone, nothing else adds to or erases from connections_, so the
  // passes below see the final list.
  accept_thread_.join();
  {
    // Handlers blocked in recv()/send() on their own socket wake up with an error or end of stream.
    std::lock_guard lock(connections_mutex_);
    for (const auto& connection : connections_) {
      if (connection->fd.get() >= 0) ::shutdown(connection->fd.get(), SHUT_RDWR);
    }
  }
  // Joined without connections_mutex_, because each thread needs that mutex to close its fd before
  // it can finish; holding it here would deadlock.
  for (const auto& connection : connections_) connection->thread.join();
}

void HttpServer::route(std::string path, Handler handler) {
  std::lock_guard lock(routes_mutex_);
  // A second registration for the same path replaces the first, whichever kind it was. The empty
  // half of the pair tells serve() which kind of handler it has.
  routes_[std::move(path)] = Route{std::move(handler), nullptr};
}

void HttpServer::route_raw(std::string path, RawHandler handler) {
  std::lock_guard lock(routes_mutex_);
  routes_[std::move(path)] = Route{nullptr, std::move(handler)};
}

void HttpServer::fallback(Handler handler) {
  std::lock_guard lock(routes_mutex_);
  fallback_ = std::move(handler);
}

std::uint16_t HttpServer::port() const { return port_; }

std::string HttpServer::base() const {
  const bool v6 = bind_address_.find(':') != std::string::npos;
  const bool any = bind_address_ == "0.0.0.0" || bind_address_ == "::";
  const std::string host = any ? "127.0.0.1" : (v6 ? "[" + bind_address_ + "]" : bind_address_);
  return "http://" + host + ":" + std::to_string(port_);
}

std::vector<HttpRequest> HttpServer::requests() const {
  std::lock_guard lock(requests_mutex_);
  return requests_;
}

std::size_t HttpServer::count(std::string_view path) const {
  std::lock_guard lock(requests_mutex_);
  return static_cast<std::size_t>(
      std::count_if(requests_.begin(), requests_.end(), [&](const HttpRequest& r) { return r.path == path; }));
}

bool HttpServer::wait_for(std::string_view path, std::size_t n, std::chrono::milliseconds deadline) const {
  std::unique_lock lock(requests_mutex_);
  // The predicate counts by itself instead of calling count(), which would lock requests_mutex_ a
  // second time on this thread. It is tested before any waiting, so requests that already arrived
  // are enough.
  return requests_changed_.wait_for(lock, deadline, [&] {
    return static_cast<std::size_t>(std::count_if(requests_.begin(), requests_.end(),
                                                  [&](const HttpRequest& r) { return r.path == path; })) >= n;
  });
}

bool HttpServer::stopping() const { return stopping_; }

void HttpServer::record(const HttpRequest& request) {
  {
    std::lock_guard lock(requests_mutex_);
    requests_.push_back(request);
  }
  // Wakes all waiters because each may be waiting for a different path or number.
  requests_changed_.notify_all();
}

// Returns a copy, so the handler runs after routes_mutex_ is released and may itself call route()
// or be replaced meanwhile.
HttpServer::Route HttpServer::find_route(const std::string& path) const {
  std::lock_guard lock(routes_mutex_);
  const auto found = routes_.find(path);
  if (found != routes_.end()) return found->second;
  return Route{fallback_, nullptr};
}

void HttpServer::reap_finished_connections() {
  std::lock_guard lock(connections_mutex_);
  for (auto it = connections_.begin(); it != connections_.end();) {
    // Joining under the mutex cannot deadlock: `done` is set only after the thread has finished
    // with this same mutex.
    if ((*it)->done) {
      (*it)->thread.join();
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

void HttpServer::accept_loop() {
  while (!stopping_) {
    pollfd entries[2] = {{listen_fd_.get(), POLLIN, 0}, {wake_read_fd_.get(), POLLIN, 0}};
    if (::poll(entries, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (entries[1].revents != 0) return;
    if ((entries[0].revents & POLLIN) == 0) continue;
    detail::UniqueFd client(::accept4(listen_fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (client.get() < 0) continue;
    // Finished threads are collected here, on the next arrival, rather than when they end. It
    // takes connections_mutex_ itself, so it has to come before the lock below.
    reap_finished_connections();
    std::lock_guard lock(connections_mutex_);
    if (stopping_) return;
    // The thread keeps a reference to this Connection; holding it through a unique_ptr keeps its
    // address fixed while the list changes.
    auto& connection = *connections_.emplace_back(std::make_unique<Connection>());
    connection.fd = std::move(client);
    // The mutex is still held while the thread starts, so the new thread cannot reset its fd, nor
    // can another one see the entry, before `thread` has been assigned.
    connection.thread = std::thread([this, &connection] {
      try {
        serve(connection);
      } catch (...) {
        // A handler that throws loses its connection; the server goes on.
      }
      {
        std::lock_guard fd_lock(connections_mutex_);
        connection.fd.reset();
      }
      connection.done = true;
    });
  }
}

void HttpServer::serve(Connection& connection) {
  const int fd = connection.fd.get();
  // Outlives each request: bytes received beyond the current one are the start of the next and are
  // parsed on the following turn.
  std::string buffer;

  // Appends what the client sends next; false on end of stream, error, or the server stopping.
  auto receive_more = [&]() {
    char chunk[16 * 1024];
    while (true) {
      pollfd entries[2] = {{fd, POLLIN, 0}, {wake_read_fd_.get(), POLLIN, 0}};
      if (::poll(entries, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (entries[1].revents != 0) return false;
      const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      buffer.append(chunk, static_cast<std::size_t>(got));
      return true;
    }
  };

  while (!stopping_) {
    std::size_t head_end;
    while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
      // Checked only while the blank line is still missing and before reading more, so the buffer
      // can pass the limit by at most one 16 KiB chunk.
      if (buffer.size() > kMaxHeadBytes) {
        send_all(fd, format_response({431, "text/plain; charset=utf-8", "cabeçalho grande demais", {}}, false, true));
        return;
      }
      if (!receive_more()) return;
    }
    std::string version;
    std::optional<HttpRequest> request = parse_head(std::string_view(buffer).substr(0, head_end), version);
    if (!request) {
      send_all(fd, format_response({400, "text/plain; charset=utf-8", "pedido malformado", {}}, false, true));
      return;
    }
    // The 4 is the length of the "\r\n\r\n" itself. The request holds its own copies of the text,
    // so erasing it here is harmless.
    buffer.erase(0, head_end + 4);

    // Request bodies are not kept, only consumed so that the next request on the connection is found.
    // A chunked body is not decoded: the connection is closed after the answer instead.
    const bool chunked_body = contains_token(request->header("Transfer-Encoding"), "chunked");
    // A client that sent this header may hold its body back until it gets the interim answer, so
    // it must go out before the wait for the body below.
    if (contains_token(request->header("Expect"), "100-continue") && !send_all(fd, "HTTP/1.1 100 Continue\r\n\r\n"))
      return;
    std::size_t body_length = 0;
    try {
      const std::string length = request->header("Content-Length");
      body_length = length.empty() ? 0 : std::stoul(length);
    } catch (const std::exception&) {
      // std::stoul throws on text with no leading number and on a value too large for it; without
      // a length the next request cannot be located, so the connection ends.
      send_all(fd, format_response({400, "text/plain; charset=utf-8", "Content-Length inválido", {}}, false, true));
      return;
    }
    while (buffer.size() < body_length) {
      if (!receive_more()) return;
    }
    // With a length of 5 and 25 bytes buffered, the 20 that remain belong to the next request.
    buffer.erase(0, body_length);

    // Recorded before the handler runs, so wait_for() can return while the answer is still being
    // prepared.
    record(*request);
    const auto [handler, raw_handler] = find_route(request->path);
    if (raw_handler) {
      raw_handler(fd, *request);
      // A raw handler's connection is not reused, as the server cannot know what was written on
      // it; returning lets the thread close the fd.
      return;
    }

    HttpResponse response;
    try {
      response = handler(*request);
    } catch (const std::exception& error) {
      response = HttpResponse{500, "text/plain; charset=utf-8", error.what(), {}};
    }
    bool response_says_close = false;
    for (const auto& [name, value] : response.headers) {
      if (equals_ignoring_case(name, "Connection") && contains_token(value, "close")) response_says_close = true;
    }
    const bool closing = response_says_close || chunked_body || wants_close(*request, version) || stopping_;
    // Headers from the handler are sent as given, so a second "Connection: close" is added only
    // when it did not supply one.
    const bool add_close = closing && !response_says_close;
    if (!send_all(fd, format_response(response, request->method == "HEAD", add_close))) return;
    if (closing) return;
  }
}

}  // namespace vexo::test
