// The demo Ingest server, run as its own executable on a free port: it announces its address,
// answers the role query, serves its operator pages with titles, named targets and window.open
// calls whose addresses all exist, and ends cleanly on SIGTERM.

#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Closes a file descriptor when it goes out of scope.
class Fd {
 public:
  // -1 means that no descriptor is owned; 0 is a valid one, hence the >= 0 in the destructor.
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  // The swap hands the old descriptor to the other object, which closes it when it is destroyed.
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads from `fd` until `done(text)` holds, the stream ends or the deadline passes.
template <typename Done>
std::string read_until(int fd, Done done, std::chrono::milliseconds deadline) {
  std::string text;
  const auto until = Clock::now() + deadline;
  // The condition is checked before the first read, and whatever has arrived is returned in every
  // case, so callers must look at the text to learn whether it is complete.
  while (!done(text) && Clock::now() < until) {
    pollfd entry{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    // The time left is kept at zero or above, since poll takes a negative timeout as "wait for
    // ever". A timeout or an interrupted call goes back to the loop's condition, which checks the
    // deadline.
    if (::poll(&entry, 1, static_cast<int>(std::max(left.count(), 0L))) <= 0) continue;
    char buffer[512];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // Zero is the end of the stream, reached once every write end is closed.
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// The demo server executable, started with the given arguments; killed and reaped on destruction
// if it still runs.
class DemoServer {
 public:
  explicit DemoServer(std::vector<std::string> arguments) {
    int out[2], err[2];
    // Close-on-exec keeps the pipe ends out of the started program, and out of servers started
    // later. The copies that dup2 makes in the child don't carry the flag, so its standard output
    // and error stay open.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    stdout_ = Fd(out[0]);
    stderr_ = Fd(err[0]);
    // The parent's write ends close when the constructor returns. If they stayed open, reading
    // would never reach the end of the stream after the server has ended.
    const Fd out_write(out[1]), err_write(err[1]);
    // The program's path goes in first because argv points into these strings, and inserting later
    // could move them.
    arguments.insert(arguments.begin(), VEXO_DEMO_SERVER);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::dup2(out_write.get(), STDOUT_FILENO);
      ::dup2(err_write.get(), STDERR_FILENO);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    // Readable once the process has ended. (glibc 2.36 declares pidfd_open without C linkage.)
    exited_ = Fd(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
    // The descriptor for the process lets wait_for_exit use a deadline, which waitpid doesn't
    // offer.
    if (exited_.get() < 0) throw std::runtime_error("pidfd_open");
  }
  ~DemoServer() {
    // Once a status is recorded the process has been reaped, and its number may already belong to
    // another process, so it must not be signalled.
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // A copy would kill and reap the same process a second time.
  DemoServer(const DemoServer&) = delete;
  DemoServer& operator=(const DemoServer&) = delete;

  // The address from the server's announcement line, or "" when none came in time.
  std::string wait_for_address() {
    // A server that ends without announcing anything closes the pipe, so this returns early and
    // not after the full ten seconds.
    const std::string line =
        read_until(stdout_.get(), [](const std::string& text) { return text.find('\n') != std::string::npos; }, 10s);
    std::smatch match;
    return std::regex_search(line, match, std::regex(R"(http://127\.0\.0\.1:[0-9]+)")) ? match.str() : "";
  }

  // Only sends the signal; wait_for_exit tells how the process ended.
  void terminate() const { ::kill(pid_, SIGTERM); }

  // Exit status once the process ended; nullopt when it still runs at the deadline, or died of a signal.
  std::optional<int> wait_for_exit(std::chrono::milliseconds deadline) {
    pollfd entry{exited_.get(), POLLIN, 0};
    int status = 0;
    // waitpid runs only after poll has reported the end, so it doesn't block. A recorded status
    // skips both calls, as a process can be reaped only once, and further calls give the same
    // answer.
    if (!status_ && ::poll(&entry, 1, static_cast<int>(deadline.count())) == 1 &&
        ::waitpid(pid_, &status, 0) == pid_) {
      status_ = status;
    }
    if (!status_ || !WIFEXITED(*status_)) return std::nullopt;
    return WEXITSTATUS(*status_);
  }

  std::string standard_error() {
    // The condition never holds, so this reads until the stream ends or two seconds have passed.
    // Called after the process has ended, it returns the whole output without waiting.
    return read_until(stderr_.get(), [](const std::string&) { return false; }, 2s);
  }

 private:
  pid_t pid_ = -1;
  Fd stdout_, stderr_, exited_;
  // The raw status from waitpid, set once the process has been reaped; the destructor relies on
  // it.
  std::optional<int> status_;
};

struct Fetched {
  // Stays 0 when the request itself failed, which no HTTP answer can give.
  long status = 0;
  std::string content_type;
  std::string body;
};

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

Fetched fetch(const std::string& url) {
  const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  Fetched result;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, 5000L);
  // The plus sign turns the lambda into a plain function pointer, which is needed because
  // curl_easy_setopt takes variable arguments and wouldn't convert it.
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION,
                   +[](char* data, size_t size, size_t count, void* body) -> size_t {
                     static_cast<std::string*>(body)->append(data, size * count);
                     // Curl treats any other count as a write error and stops the transfer.
                     return size * count;
                   });
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &result.body);
  // A 404 still counts as success here and reaches the caller as a status; only a failed transfer
  // returns early.
  if (curl_easy_perform(curl.get()) != CURLE_OK) return result;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &result.status);
  char* type = nullptr;
  curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &type);
  // The string belongs to the curl handle, so it is copied before the handle is released. It is
  // null when the answer has no content type.
  result.content_type = type ? type : "";
  return result;
}

std::string title_of(const std::string& html) {
  std::smatch match;
  return std::regex_search(html, match, std::regex("<title>([^<]*)</title>")) ? match.str(1) : "";
}

class DemoServerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each test has a server of its own, started with port 0, so the real port is known only from
    // the announced address.
    base_ = server_.wait_for_address();
    ASSERT_FALSE(base_.empty()) << "the demo server announced no address";
  }

  DemoServer server_{{"0"}};
  std::string base_;
};

TEST_F(DemoServerTest, AnswersTheRoleQueryAsAnIngestServer) {
  const Fetched answer = fetch(base_ + "/api/papel");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.content_type, "application/json");
  // The double braces make a JSON object with one member, not an array of two strings.
  EXPECT_EQ(nlohmann::json::parse(answer.body), nlohmann::json({{"papel", "ingest"}}));
}

struct PageCase {
  const char* path;
  const char* title;
  std::vector<std::string> markup;  // fragments the page must carry
};

TEST_F(DemoServerTest, ServesOperatorPagesWithTitlesTargetsAndWindowOpenCalls) {
  // Each page is checked for its title and for the literal markup that opens other windows: link
  // targets, a named frame and window.open calls with their sizes.
  const std::vector<PageCase> pages = {
      {"/", "Ingest — Gravações",
       {R"(href="/clipe?id=1" target="detalhe")", R"(href="/ajuda" target="_blank")",
        "window.open('/monitor?canal=1', 'monitor', 'width=400,height=300,left=50,top=60')",
        "window.open('/gravacao/nova', 'nova-gravacao')"}},
      {"/clipes", "Ingest — Clipes",
       {R"(href="/clipe?id=4" target="detalhe")", R"(<iframe name="previa")", R"(target="previa")"}},
      {"/clipe?id=2", "Ingest — Clipe: Entrevista com o prefeito",
       {"window.open('/monitor?clipe=2', 'monitor', 'width=400,height=300,left=50,top=60')"}},
      {"/previa?id=1", "Ingest — Prévia", {"Jornal da Manhã"}},
      {"/monitor?canal=1", "Ingest — Monitor", {"AO VIVO"}},
      {"/gravacao/nova", "Ingest — Nova gravação", {"<form"}},
      {"/ajuda", "Ingest — Ajuda", {"demonstração"}},
  };
  for (const PageCase& page : pages) {
    SCOPED_TRACE(page.path);
    const Fetched answer = fetch(base_ + page.path);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.content_type, "text/html; charset=utf-8");
    EXPECT_EQ(title_of(answer.body), page.title);
    EXPECT_NE(answer.body.find("<html lang=\"pt-BR\">"), std::string::npos);
    for (const std::string& fragment : page.markup) EXPECT_NE(answer.body.find(fragment), std::string::npos) << fragment;
  }
}

TEST_F(DemoServerTest, EveryLinkAndWindowOpenLeadsToAServedPage) {
  // Group 1 is the path, up to the closing quote. Only addresses that start with "/" match, so
  // links to other sites are not followed.
  const std::regex address(R"re((?:href="|src="|window\.open\(')(/[^"']*))re");
  std::set<std::string> seen{"/"};
  std::vector<std::string> pending{"/"};
  while (!pending.empty()) {
    const std::string path = pending.back();
    pending.pop_back();
    const Fetched answer = fetch(base_ + path);
    ASSERT_EQ(answer.status, 200) << path;
    for (std::sregex_iterator it(answer.body.begin(), answer.body.end(), address), end; it != end; ++it) {
      // A path is marked as seen when it is queued, so pages that link to each other don't keep
      // the crawl going. The query is part of the path: /clipe?id=1 and /clipe?id=4 are fetched
      // separately.
      if (seen.insert(it->str(1)).second) pending.push_back(it->str(1));
    }
  }
  // Without this, a pattern that matched nothing would let the test pass after the first page
  // alone.
  EXPECT_GE(seen.size(), 10u) << "the crawl found fewer pages than the site has";
}

TEST_F(DemoServerTest, UnknownPagesAndClipsAreNotFound) {
  // Besides an unknown path, these are a clip number that doesn't exist, no number, one with a
  // letter after it, and zero. "1x" must not be read as 1.
  for (const char* path : {"/nada", "/clipe?id=99", "/clipe", "/clipe?id=1x", "/previa?id=0"}) {
    SCOPED_TRACE(path);
    const Fetched answer = fetch(base_ + path);
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(title_of(answer.body), "Ingest — Página não encontrada");
  }
}

TEST_F(DemoServerTest, EndsWithStatusZeroOnSigterm) {
  // An answered request shows that the server is running normally before it gets the signal.
  ASSERT_EQ(fetch(base_ + "/").status, 200);
  server_.terminate();
  // Death by the signal itself gives nullopt, which differs from 0, so the server has to handle
  // SIGTERM and exit by itself.
  EXPECT_EQ(server_.wait_for_exit(10s), 0);
}

TEST_F(DemoServerTest, RefusesAPortAlreadyInUse) {
  const std::string port = base_.substr(base_.rfind(':') + 1);
  DemoServer second({port});
  // Status 1 means that the port couldn't be opened, while bad arguments end with 2.
  EXPECT_EQ(second.wait_for_exit(10s), 1);
  EXPECT_NE(second.standard_error().find("não abriu"), std::string::npos);
  EXPECT_EQ(fetch(base_ + "/api/papel").status, 200) << "the first server must keep serving";
}

TEST(DemoServerArguments, RejectsAnythingButOnePortNumber) {
  // No word, number above 65535, negative number, empty text or second argument is accepted; each
  // must end the program with a usage line on standard error.
  const std::vector<std::vector<std::string>> bad = {{"porta"}, {"70000"}, {"-1"}, {""}, {"8080", "extra"}};
  for (const auto& arguments : bad) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    DemoServer server(arguments);
    EXPECT_EQ(server.wait_for_exit(10s), 2);
    EXPECT_NE(server.standard_error().find("uso:"), std::string::npos);
  }
}

}  // namespace
