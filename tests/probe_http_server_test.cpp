// The test HTTP server that the probe tests, the window tests and the demo are built on.

#include <curl/curl.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/net/http_server.h"

namespace {

using namespace std::chrono_literals;
using vexo::test::HttpRequest;
using vexo::test::HttpResponse;
using vexo::test::HttpServer;

// Sets up libcurl's global state before the first test and releases it after the last one. A fatal
// failure in SetUp keeps the tests from running.
class CurlEnvironment : public testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK); }
  void TearDown() override { curl_global_cleanup(); }
};
// Runs during static initialisation, so the environment is registered before the tests start.
// GoogleTest owns the object and deletes it.
const auto* const curl_environment = testing::AddGlobalTestEnvironment(new CurlEnvironment);

// Serves for both body and header data. Returning any other number than the bytes received would
// make libcurl abort the transfer with a write error.
extern "C" size_t append_to_string(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// A client that keeps its connection between requests, as the web engine does.
class Client {
 public:
  // One handle serves all requests of a Client. libcurl keeps open connections with the handle,
  // which is what makes reuse visible in new_connections.
  Client() : curl_(curl_easy_init(), curl_easy_cleanup) {}

  struct Answer {
    long status = 0;
    std::string headers;
    std::string body;
    // Connections opened for this request alone: 0 means that a kept one was reused.
    long new_connections = 0;
  };

  // Blocks until the answer is complete or 5 s have passed. A failed transfer is reported as a
  // test failure, and whatever arrived is still returned.
  Answer get(const std::string& url, const std::vector<std::string>& headers = {}) {
    Answer answer;
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> list(nullptr, curl_slist_free_all);
    // The append returns the head of the list, so ownership is released before the call and taken
    // back from its result; otherwise the old head would be freed while still in use.
    for (const std::string& header : headers) list.reset(curl_slist_append(list.release(), header.c_str()));
    curl_easy_setopt(curl_.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_.get(), CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(curl_.get(), CURLOPT_PROXY, "");
    curl_easy_setopt(curl_.get(), CURLOPT_TIMEOUT_MS, 5000L);
    curl_easy_setopt(curl_.get(), CURLOPT_WRITEFUNCTION, append_to_string);
    curl_easy_setopt(curl_.get(), CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl_.get(), CURLOPT_HEADERFUNCTION, append_to_string);
    curl_easy_setopt(curl_.get(), CURLOPT_HEADERDATA, &answer.headers);
    EXPECT_EQ(curl_easy_perform(curl_.get()), CURLE_OK) << url;
    curl_easy_getinfo(curl_.get(), CURLINFO_RESPONSE_CODE, &answer.status);
    curl_easy_getinfo(curl_.get(), CURLINFO_NUM_CONNECTS, &answer.new_connections);
    // libcurl keeps the pointer without copying the list, which is freed on return, so the handle
    // must let go of it here.
    curl_easy_setopt(curl_.get(), CURLOPT_HTTPHEADER, nullptr);
    return answer;
  }

 private:
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl_;
};

TEST(HttpServer, KeepsConnectionsAliveUntilAskedToClose) {
  HttpServer server;
  server.route("/a", [](const HttpRequest&) { return HttpResponse{200, "text/plain", "um", {}}; });
  Client client;

  const auto first = client.get(server.base() + "/a");
  const auto second = client.get(server.base() + "/a?x=1");
  const auto closing = client.get(server.base() + "/a", {"Connection: close"});
  // The order of the four requests matters: the first opens a connection, the next two reuse it,
  // the third asks for it to be closed, and so this one has to open another.
  const auto after_close = client.get(server.base() + "/a");

  EXPECT_EQ(first.body, "um");
  EXPECT_NE(first.headers.find("Content-Length: 2\r\n"), std::string::npos);
  EXPECT_EQ(first.new_connections, 1);
  EXPECT_EQ(second.new_connections, 0);  // reused
  EXPECT_EQ(closing.new_connections, 0);
  EXPECT_NE(closing.headers.find("Connection: close\r\n"), std::string::npos);
  EXPECT_EQ(after_close.new_connections, 1);
  // Counted by path without the query, so "/a?x=1" is among the four.
  EXPECT_EQ(server.count("/a"), 4u);
}

TEST(HttpServer, RecordsRequestsAndAnswersUnknownPathsWith404) {
  HttpServer server;
  Client client;

  const auto answer = client.get(server.base() + "/nada?escolher=1", {"X-Teste: sim"});

  EXPECT_EQ(answer.status, 404);
  EXPECT_EQ(answer.body, "não encontrado");
  const std::vector<HttpRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/nada?escolher=1");
  EXPECT_EQ(requests[0].path, "/nada");
  EXPECT_EQ(requests[0].query, "escolher=1");
  // Sent as "X-Teste": header names are matched whatever their case. A header that was not sent
  // reads as empty text.
  EXPECT_EQ(requests[0].header("x-teste"), "sim");
  EXPECT_EQ(requests[0].header("X-Ausente"), "");
  // One request has arrived, so waiting for a second one runs out its 50 ms.
  EXPECT_FALSE(server.wait_for("/nada", 2, 50ms));
}

int connect_to(std::uint16_t port) {
  // Close-on-exec matters to the descriptor test below, which also sees this client socket among
  // the newly opened ones.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that returns
  // a value.
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

TEST(HttpServer, StoppingUnblocksStalledHandlersAndIdleConnections) {
  auto server = std::make_unique<HttpServer>();
  // Captures the raw pointer, not the unique_ptr: reset() sets that one to null before it runs the
  // destructor, while this handler may still be running.
  server->route_raw("/parado", [raw = server.get()](int fd, const HttpRequest&) { vexo::test::hold_open(fd, *raw); });
  server->route_raw("/lendo", [](int fd, const HttpRequest&) {
    char byte;
    while (recv(fd, &byte, 1, 0) > 0) {
    }  // blocks until the socket is shut down
  });
  const int stalled = connect_to(server->port());
  const int reading = connect_to(server->port());
  const int idle = connect_to(server->port());
  ASSERT_TRUE(vexo::test::send_all(stalled, "GET /parado HTTP/1.1\r\nHost: x\r\n\r\n"));
  ASSERT_TRUE(vexo::test::send_all(reading, "GET /lendo HTTP/1.1\r\nHost: x\r\n\r\n"));
  // Both handlers must have been entered before the server is stopped, or the test could pass
  // without a blocked handler to release.
  ASSERT_TRUE(server->wait_for("/parado", 1, 2s));
  ASSERT_TRUE(server->wait_for("/lendo", 1, 2s));

  const auto start = std::chrono::steady_clock::now();
  server.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);

  for (const int fd : {stalled, reading, idle}) {
    char byte;
    // An orderly close reads as 0 and a reset as -1; either shows that the connection has ended.
    EXPECT_LE(recv(fd, &byte, 1, 0), 0);  // the server side is gone
    close(fd);
  }
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

std::vector<int> open_fds() {
  std::vector<int> fds;
  const std::unique_ptr<DIR, DirCloser> dir(opendir("/proc/self/fd"));
  for (dirent* entry; dir && (entry = readdir(dir.get())) != nullptr;) {
    // Leaves out "." and "..", as well as the descriptor that reads this very folder, which is
    // closed on return.
    if (entry->d_name[0] != '.' && std::stoi(entry->d_name) != dirfd(dir.get())) fds.push_back(std::stoi(entry->d_name));
  }
  return fds;
}

// Processes that fork and exec while a server runs must not carry its sockets along.
TEST(HttpServer, EverySocketIsCloseOnExec) {
  // Descriptors that were open before the server existed are not its concern and are left out of
  // the check.
  const std::vector<int> before = open_fds();
  HttpServer server;
  std::vector<int> not_close_on_exec;
  // Looks from inside a handler, while the listening socket and the accepted connection are both
  // open.
  server.route_raw("/fd", [&](int, const HttpRequest&) {
    for (const int fd : open_fds()) {
      if (std::find(before.begin(), before.end(), fd) == before.end() && (fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0)
        not_close_on_exec.push_back(fd);
    }
  });
  const int client = connect_to(server.port());
  ASSERT_TRUE(vexo::test::send_all(client, "GET /fd HTTP/1.1\r\nHost: x\r\n\r\n"));
  char byte;
  // Also the point of synchronisation: the list of descriptors is read below once the handler is
  // done with it.
  EXPECT_EQ(recv(client, &byte, 1, 0), 0);  // closed once the raw handler returned
  close(client);

  EXPECT_TRUE(not_close_on_exec.empty()) << testing::PrintToString(not_close_on_exec);
}

}  // namespace
