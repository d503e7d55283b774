// Back from a server page to the start page: the engine gives the start page back from its
// back-forward cache, and the page starts again as a fresh load does instead of staying on its
// connecting screen.
#include <gtest/gtest.h>

#include "start_page_support.h"

namespace vexo::test::start_page {
namespace {

TEST(StartPageBack, BackFromTheReopenedServerProbesAndReopensItAgain) {
  RoleServer server("ingest");
  Client client;
  seed(client, list_of({record(server.base(), "ingest", "Redação")}), server.base());
  // The start page as the client starts: a new document (not a reload), which reopens the server.
  ASSERT_TRUE(client.load(kWindow, "about:blank"));
  start_loading(client, kStartPage);
  ASSERT_TRUE(shows_root_of(client, server));
  ASSERT_EQ(server.probes(), 1u);

  webkit_web_view_go_back(client.view(kWindow));
  EXPECT_TRUE(client.wait_until([&] { return server.probes() == 2; }));
  EXPECT_TRUE(client.wait_until([&] { return server.root_visits() == 2; }));
  EXPECT_TRUE(shows_root_of(client, server));
}

TEST(StartPageBack, BackFromAServerOpenedInTheChooserShowsTheChooser) {
  RoleServer server("ingest");
  Client client;
  seed(client, list_of({record(server.base(), "ingest", "Redação")}), std::nullopt);
  open_chooser(client);
  Operator(client).click(".servidor");
  ASSERT_TRUE(shows_root_of(client, server));

  webkit_web_view_go_back(client.view(kWindow));
  EXPECT_TRUE(screen_becomes(client, [](const nlohmann::json& shown) {
    return shown["escolha"] == true && shown["conectando"] == false && row_names(shown).size() == 1;
  })) << client.try_js(kWindow, kScreenScript).value_or(nullptr);
  EXPECT_EQ(client.uri(kWindow), kChooserPage);
  const auto shown = screen(client);
  EXPECT_EQ(message(shown), "");
  EXPECT_EQ(row_names(shown), std::vector<std::string>{"Redação"});
  EXPECT_EQ(server.probes(), 1u);
}

}  // namespace
}  // namespace vexo::test::start_page
