// One secondary window per URL path: later requests for the same path navigate it.
#include <gtest/gtest.h>

#include "support/desktop/client.h"
#include "support/net/http_server.h"
#include "windows/server_pages.h"

namespace vexo::test {
namespace {

// Opens windows by script from a page of the test server and checks which window each request
// lands in. A window is known by a label made from the URL path, so /alvo/painel becomes
// jalvo-painel. Each test waits for one page to arrive before it sends the next request, then
// tells reuse from a new window by the GtkWindow pointer, the page's load count or the list of
// labels.
class WindowReuse : public testing::Test {
 protected:
  void SetUp() override {
    serve_target_pages(server);
    server.route("/origem", [](const HttpRequest&) { return HttpResponse{.body = "<title>Origem</title>"}; });
    webkit_web_view_load_uri(client.view("principal"), origin().c_str());
    ASSERT_TRUE(client.wait_for_page("principal", origin()));
  }

  std::string origin() const { return server.base() + "/origem"; }
  // Runs in the page of the window `label`, so the opener can be a secondary window too. The
  // window name is 'painel' on every call, which leaves the URL and the opener as the only things
  // that vary. Dumping the URL as JSON yields a quoted, escaped script literal.
  void open_from(std::string_view label, const std::string& url) {
    client.js(label, "window.open(" + nlohmann::json(url).dump() + ", 'painel')");
  }
  // Loads seen by the page's window since it opened: a reused web view keeps counting.
  int loads(std::string_view label) { return std::stoi(client.js(label, "return sessionStorage.cargas").get<std::string>()); }

  // Declared before the client so that it is destroyed after it: the pages keep their server until
  // the client is gone.
  HttpServer server;
  Client client;
};

TEST_F(WindowReuse, AnotherQueryOrFragmentNavigatesTheOpenWindow) {
  // Both addresses have the path /alvo/painel and so the label jalvo-painel; only the query and
  // the fragment differ.
  const std::string first = server.base() + "/alvo/painel?canal=1";
  const std::string second = server.base() + "/alvo/painel?canal=2#fim";
  open_from("principal", first);
  ASSERT_TRUE(client.wait_for_page("jalvo-painel", first));
  GtkWindow* window = client.window("jalvo-painel");
  open_from("principal", second);
  ASSERT_TRUE(client.wait_for_page("jalvo-painel", second));
  EXPECT_EQ(client.window("jalvo-painel"), window);
  // One load for canal=1 and one for canal=2, counted in the same session storage.
  EXPECT_EQ(loads("jalvo-painel"), 2);
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window)));
  EXPECT_EQ(client.labels(), (std::vector<std::string>{"jalvo-painel", "principal"}));
  EXPECT_EQ(client.uri("principal"), origin());
}

TEST_F(WindowReuse, AnotherHostWithTheSamePathNavigatesTheOpenWindow) {
  // Same port, but another host name makes another origin. Session storage is kept per origin, so
  // a load count could not show the reuse here; the window pointer does.
  const std::string other_host = "http://localhost:" + std::to_string(server.port()) + "/alvo/painel";
  open_from("principal", server.base() + "/alvo/painel");
  ASSERT_TRUE(client.wait_for_page("jalvo-painel", server.base() + "/alvo/painel"));
  GtkWindow* window = client.window("jalvo-painel");
  open_from("principal", other_host);
  ASSERT_TRUE(client.wait_for_page("jalvo-painel", other_host));
  EXPECT_EQ(client.window("jalvo-painel"), window);
  EXPECT_EQ(client.labels(), (std::vector<std::string>{"jalvo-painel", "principal"}));
}

TEST_F(WindowReuse, PathsThatDifferOnlyInPunctuationShareAWindow) {
  // The slash, the hyphen and the dot all end up as a hyphen in the label, so the three paths load
  // one after another in jalvo-a-b and its count reaches 3.
  for (const char* path : {"/alvo/a/b", "/alvo/a-b", "/alvo/a.b"}) {
    open_from("principal", server.base() + path);
    ASSERT_TRUE(client.wait_for_page("jalvo-a-b", server.base() + path)) << path;
  }
  EXPECT_EQ(loads("jalvo-a-b"), 3);
  EXPECT_EQ(client.labels(), (std::vector<std::string>{"jalvo-a-b", "principal"}));
}

TEST_F(WindowReuse, ClosingTheWindowFreesItsLabel) {
  const std::string url = server.base() + "/alvo/painel";
  open_from("principal", url);
  ASSERT_TRUE(client.wait_for_page("jalvo-painel", url));
  client.close("jalvo-painel");
  // Checked without waiting: the label has to be free as soon as close() returns, before the same
  // path is requested again.
  ASSERT_EQ(client.labels(), std::vector<std::string>{"principal"});
  open_from("principal", url);
  ASSERT_TRUE(client.wait_for_page("jalvo-painel", url));
  EXPECT_EQ(loads("jalvo-painel"), 1);  // a fresh window, not the closed one
  EXPECT_EQ(client.labels(), (std::vector<std::string>{"jalvo-painel", "principal"}));
}

TEST_F(WindowReuse, APageCanRetargetItsOwnWindow) {
  const std::string url = server.base() + "/alvo/painel";
  open_from("principal", url);
  ASSERT_TRUE(client.wait_for_page("jalvo-painel", url));
  // The added query makes the new address differ from the one already shown, so the wait below
  // cannot be met by the first load.
  open_from("jalvo-painel", url + "?de-novo");
  ASSERT_TRUE(client.wait_for_page("jalvo-painel", url + "?de-novo"));
  EXPECT_EQ(loads("jalvo-painel"), 2);
  EXPECT_EQ(client.labels(), (std::vector<std::string>{"jalvo-painel", "principal"}));
  EXPECT_EQ(client.uri("principal"), origin());
}

TEST_F(WindowReuse, ASecondaryWindowOpensOthersLikeTheMainWindow) {
  open_from("principal", server.base() + "/alvo/um");
  ASSERT_TRUE(client.wait_for_page("jalvo-um", server.base() + "/alvo/um"));
  open_from("jalvo-um", server.base() + "/alvo/dois");
  ASSERT_TRUE(client.wait_for_page("jalvo-dois", server.base() + "/alvo/dois"));
  // The opener stays on its own page although both requests used the same window name, because the
  // paths differ.
  EXPECT_EQ(client.uri("jalvo-um"), server.base() + "/alvo/um");
  EXPECT_EQ(client.labels(), (std::vector<std::string>{"jalvo-dois", "jalvo-um", "principal"}));
}

}  // namespace
}  // namespace vexo::test
