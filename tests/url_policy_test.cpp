// What a page may ask the host to open in a window, written once for every window.
#include "core/url_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vexo::decide_window_request;
using vexo::OpenInWindow;

constexpr char kServerPage[] = "http://127.0.0.1:8080/ingest";
constexpr char kStartPage[] = "vexo://localhost/index.html";

struct Request {
  std::string requested;
  std::string requester;
  std::string label;  // "" when refused
  std::string uri = "";  // what the host loads, when it differs from `requested`
};

class WindowRequest : public testing::TestWithParam<Request> {};

TEST_P(WindowRequest, IsOpenedOnlyWhenThePageCouldOpenItItself) {
  const Request& request = GetParam();
  const auto decision = decide_window_request(request.requested, request.requester);
  const auto* open = std::get_if<OpenInWindow>(&decision);
  if (request.label.empty()) {
    EXPECT_EQ(open, nullptr) << open->uri;
    return;
  }
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->label, request.label);
  EXPECT_EQ(open->uri, request.uri.empty() ? request.requested : request.uri);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowRequest,
    testing::Values(
        // Network pages, from any page.
        Request{"http://127.0.0.1:8080/ingest/clips/42", kServerPage, "jingest-clips-42"},
        Request{"https://outro.example/ingest/clips?x=1#y", kServerPage, "jingest-clips"},
        Request{"http://127.0.0.1:8080/", kStartPage, "j"},
        Request{"HTTP://127.0.0.1:8080/a", kServerPage, "ja", "http://127.0.0.1:8080/a"},
        // Scripts, local files and documents made by the page: never, from anyone, whatever their path.
        Request{"javascript:!'ingest/clips'?0:(fetch('/api'))", kServerPage, ""},
        Request{"JavaScript:alert(1)", kStartPage, ""},
        Request{" javascript:alert(1)", kServerPage, ""},
        Request{"file:///etc/passwd", kServerPage, ""},
        Request{"file:///etc/passwd", kStartPage, ""},
        Request{"data:text/html,<script>alert(1)</script>", kServerPage, ""},
        Request{"blob:http://127.0.0.1:8080/0b8e6c2a-1", kServerPage, ""},
        Request{"about:blank", kServerPage, ""},
        Request{"about:srcdoc", kServerPage, ""},
        Request{"", kServerPage, ""},
        Request{"ingest/clips", kServerPage, ""},
        Request{"view-source:http://127.0.0.1:8080/", kServerPage, ""},
        Request{"ws://127.0.0.1:8080/x", kServerPage, ""},
        Request{"http:///sem-servidor", kServerPage, ""},
        Request{std::string("http://127.0.0.1:8080/a\0b", 26), kServerPage, ""},
        // The local origin: only the start page may open it again.
        Request{"vexo://localhost/index.html?escolher=1", kStartPage, "jindex-html"},
        Request{"vexo://localhost/index.html?escolher=1", kServerPage, ""},
        Request{"vexo://localhost/index.html", "", ""},
        Request{"vexo://outro/index.html", kStartPage, ""},
        Request{"vexo://localhost.evil/index.html", kStartPage, ""}));

}  // namespace

namespace {

// A download is saved only from the network, and never for the start page.
TEST(DownloadRequest, IsSavedOnlyFromTheNetworkAndNeverForTheStartPage) {
  struct Case {
    std::string requested;
    std::string requester;
    bool saved;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:8080/clipes/1.mxf", kServerPage, true},
      {"https://outro.example/a.pdf", kServerPage, true},
      {"http://127.0.0.1:8080/clipes/1.mxf", "", true},  // from a window that showed nothing yet
      {"http://127.0.0.1:8080/clipes/1.mxf", kStartPage, false},
      {"http://127.0.0.1:8080/clipes/1.mxf", "vexo://localhost", false},
      {"vexo://localhost/index.html", kServerPage, false},
      {"file:///etc/passwd", kServerPage, false},
      {"data:text/plain,oi", kServerPage, false},
      {"blob:http://127.0.0.1:8080/0b8e6c2a-1", kServerPage, false},
      {"javascript:alert(1)", kServerPage, false},
      {"http:///sem-servidor", kServerPage, false},
      {std::string("http://127.0.0.1:8080/a\0b", 26), kServerPage, false},
      {"", kServerPage, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vexo::may_download(c.requested, c.requester), c.saved) << c.requested << " from " << c.requester;
  }
}

}  // namespace
