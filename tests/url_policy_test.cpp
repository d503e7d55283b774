// What a page may ask the host to open in a window, written once for every window.
#include "core/url_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vexo::decide_navigation;
using vexo::decide_window_request;
using vexo::FailureScreenCommand;
using vexo::HandToDesktop;
using vexo::OpenInWindow;
using vexo::RefuseNavigation;
using vexo::RunFailureScreenCommand;
using vexo::ShowInEngine;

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
        Request{"http://a@b@/x", kServerPage, ""},  // no host for the engine, which ends the user at the last "@"
        Request{"https://u@@h/x", kServerPage, ""},
        Request{std::string("http://127.0.0.1:8080/a\0b", 26), kServerPage, ""},
        Request{"http://h\x01st/x", kServerPage, ""},
        Request{"http://h\xc3\xb3st/x", kServerPage, ""},
        Request{"http://h st/x", kServerPage, ""},
        // The local origin: only the start page may open it again.
        Request{"vexo://localhost/index.html?escolher=1", kStartPage, "jindex-html"},
        Request{"vexo://localhost/index.html?escolher=1", kServerPage, ""},
        Request{"vexo://localhost/index.html", "", ""},
        Request{"vexo://outro/index.html", kStartPage, ""},
        Request{"vexo://localhost.evil/index.html", kStartPage, ""}));

// What becomes of a navigation in a window, for each kind of address, started by the operator
// (a click or a key) or by the page alone.
enum class Outcome { Engine, Desktop, Retry, ChooseServer, Refused };

struct Navigation {
  std::string uri;
  bool gesture;
  Outcome outcome;
  std::string handed = "";  // what the desktop gets, when it differs from `uri`
};

void PrintTo(const Navigation& navigation, std::ostream* out) {
  const std::string shown = navigation.uri.size() > 60 ? navigation.uri.substr(0, 60) + "..." : navigation.uri;
  *out << testing::PrintToString(shown) << (navigation.gesture ? " clicked" : " by the page");
}

Outcome outcome_of(const vexo::NavigationDecision& decision) {
  if (std::holds_alternative<ShowInEngine>(decision)) return Outcome::Engine;
  if (std::holds_alternative<HandToDesktop>(decision)) return Outcome::Desktop;
  if (const auto* command = std::get_if<RunFailureScreenCommand>(&decision)) {
    return command->command == FailureScreenCommand::RetryNow ? Outcome::Retry : Outcome::ChooseServer;
  }
  return Outcome::Refused;
}

class NavigationPolicy : public testing::TestWithParam<Navigation> {};

TEST_P(NavigationPolicy, SendsEachAddressWhereItBelongs) {
  const Navigation& navigation = GetParam();
  const auto decision = decide_navigation(navigation.uri, navigation.gesture);
  EXPECT_EQ(outcome_of(decision), navigation.outcome);
  if (const auto* desktop = std::get_if<HandToDesktop>(&decision)) {
    EXPECT_EQ(desktop->uri, navigation.handed.empty() ? navigation.uri : navigation.handed);
  }
}

const std::string kLongMail = "mailto:ops@example.com?body=" + std::string(9000, 'a');

INSTANTIATE_TEST_SUITE_P(
    Table, NavigationPolicy,
    testing::Values(
        // Pages, the local origin and the engine's own documents: the engine's rules, gesture or not.
        Navigation{"http://127.0.0.1:8080/ingest", false, Outcome::Engine},
        Navigation{"https://servidor.example/ingest", true, Outcome::Engine},
        Navigation{"vexo://localhost/index.html?escolher=1", false, Outcome::Engine},
        Navigation{"javascript:alert(1)", true, Outcome::Engine},
        Navigation{"data:text/html,<p>x</p>", false, Outcome::Engine},
        Navigation{"blob:http://127.0.0.1:8080/0b8e6c2a-1", false, Outcome::Engine},
        Navigation{"about:blank", false, Outcome::Engine},
        // Messages and calls go to the desktop, only when the operator asked for them.
        Navigation{"mailto:ops@example.com?subject=Ol%C3%A1", true, Outcome::Desktop},
        Navigation{"MAILTO:ops@example.com", true, Outcome::Desktop, "mailto:ops@example.com"},
        Navigation{"tel:+551130000000", true, Outcome::Desktop},
        Navigation{"sms:+551130000000", true, Outcome::Desktop},
        Navigation{"sip:estudio@example.com", true, Outcome::Desktop},
        Navigation{"sips:estudio@example.com", true, Outcome::Desktop},
        Navigation{"mailto:ops@example.com", false, Outcome::Refused},
        Navigation{"tel:+551130000000", false, Outcome::Refused},
        Navigation{kLongMail, true, Outcome::Refused},
        Navigation{"mailto:ops@example.com\nBcc:x@y", true, Outcome::Refused},
        // Local files, shares, shells, help viewers, other programs, the client's own scheme: never
        // handed to the desktop, whoever asks.
        Navigation{"file:///etc/passwd", true, Outcome::Refused},
        Navigation{"FILE:///etc/passwd", true, Outcome::Refused},
        Navigation{"smb://servidor/compartilhado", true, Outcome::Refused},
        Navigation{"sftp://servidor/etc", true, Outcome::Refused},
        Navigation{"ssh://root@servidor", true, Outcome::Refused},
        Navigation{"ghelp:///etc/passwd", true, Outcome::Refused},
        Navigation{"help:gnome-help", true, Outcome::Refused},
        Navigation{"steam://run/1", true, Outcome::Refused},
        Navigation{"x-scheme-handler-qualquer:abc", true, Outcome::Refused},
        Navigation{"view-source:http://127.0.0.1:8080/", true, Outcome::Refused},
        Navigation{"ws://127.0.0.1:8080/x", true, Outcome::Refused},
        Navigation{"", true, Outcome::Refused},
        Navigation{"ingest/clips", true, Outcome::Refused},
        // The failure screen's buttons: exactly its two addresses, clicked by the operator.
        Navigation{"vexo-falha:tentar", true, Outcome::Retry},
        Navigation{"vexo-falha:escolher-servidor", true, Outcome::ChooseServer},
        Navigation{"vexo-falha:tentar", false, Outcome::Refused},
        Navigation{"vexo-falha:escolher-servidor", false, Outcome::Refused},
        Navigation{"vexo-falha:apagar-tudo", true, Outcome::Refused},
        Navigation{"VEXO-FALHA:tentar", true, Outcome::Refused},
        Navigation{std::string("mailto:a@b.c\0", 13), true, Outcome::Refused}));

}  // namespace

namespace {

// A download is saved only from the network or a server page's own file, and never for the start page.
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
      {"data:text/csv,a;b", kServerPage, true},
      {"blob:http://127.0.0.1:8080/0b8e6c2a-1", kServerPage, true},
      {"data:text/csv,a;b", kStartPage, false},
      {"blob:vexo://localhost/0b8e6c2a-1", kStartPage, false},
      {"data:text/csv,a;b", "", false},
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
