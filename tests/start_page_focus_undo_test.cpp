// The start page at the operator's hands: the address field has the keyboard when the chooser
// shows, a double-click on "REMOVER" removes one server only, and a removal can be undone for a few
// seconds, the record going back exactly where it was, in the page's storage and in the host's copy.
#include <gtest/gtest.h>

#include "start_page_support.h"

namespace vexo::test::start_page {
namespace {

constexpr char kToastScript[] = R"JS(
  const toast = document.getElementById("desfeito");
  return toast.getClientRects().length > 0 ? toast.innerText.replace(/\s+/g, " ").trim() : "";
)JS";

std::string toast(Client& client) { return client.js(kWindow, kToastScript).get<std::string>(); }

std::string active_field(Client& client) {
  return client.js(kWindow, "return document.activeElement ? document.activeElement.id : ''").get<std::string>();
}

bool field_holds(Client& client, const char* id, const std::string& text) {
  return client.wait_until([&] {
    return client.js(kWindow, std::string("return document.getElementById('") + id + "').value") == text;
  });
}

TEST(StartPageFocus, TypingAtOnceLandsInTheAddressAndShiftTabReachesTheNickname) {
  RoleServer server("ingest", "Tela do ingest");
  Client client;
  ASSERT_TRUE(product_applied(client));
  EXPECT_EQ(active_field(client), "endereco");

  Operator op(client);  // the window has the keyboard; nothing is clicked
  op.type(server.address());
  EXPECT_TRUE(field_holds(client, "endereco", server.address()));
  op.press("shift+Tab");
  EXPECT_TRUE(client.wait_until([&] { return active_field(client) == "apelido"; })) << active_field(client);
  op.type("Redacao");
  EXPECT_TRUE(field_holds(client, "apelido", "Redacao"));
  op.press("Tab");
  EXPECT_TRUE(client.wait_until([&] { return active_field(client) == "endereco"; })) << active_field(client);
  op.press("Return");
  EXPECT_TRUE(shows_root_of(client, server)) << client.uri(kWindow);
  open_chooser(client);
  EXPECT_EQ(stored(client).servidores, list_of({record(server.base(), "ingest", "Redacao")}));
}

TEST(StartPageFocus, TheChooserFromTheMenuTakesTheAddressAtOnce) {
  RoleServer server("ingest", "Tela do ingest");
  Client client;
  ASSERT_TRUE(product_applied(client));
  seed(client, list_of({record(server.base(), "ingest", "Redação")}), server.base());
  start_loading(client, kStartPage);
  ASSERT_TRUE(shows_root_of(client, server));

  Operator op(client);
  op.press("ctrl+shift+l");
  ASSERT_TRUE(client.wait_for_page(kWindow, kChooserPage));
  ASSERT_TRUE(product_applied(client));
  op.type("10.0.0.9");
  EXPECT_TRUE(field_holds(client, "endereco", "10.0.0.9"));
}

class StartPageRemoval : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(product_applied(client));
    seed(client, original, alfa.base());
    open_chooser(client);
    ASSERT_EQ(row_names(screen(client)), (std::vector<std::string>{"Alfa", "Beta", "Gama"}));
  }

  RoleServer alfa{"ingest"};
  RoleServer beta{"ingest"};
  RoleServer gama{"ingest"};
  // A record of another product sits between them: it keeps its place too.
  const std::string playout = record("http://127.0.0.1:1", "playout", "Playout");
  const std::string original = list_of({record(alfa.base(), "ingest", "Alfa"), playout,
                                        record(beta.base(), "ingest", "Beta"), record(gama.base(), "ingest", "Gama")});
  Client client;
};

TEST_F(StartPageRemoval, ADoubleClickOnRemoverRemovesOneServer) {
  Operator op(client);
  op.double_click(".tirar", 0);
  ASSERT_TRUE(screen_becomes(client, [](const auto& s) { return s["linhas"].size() == 2; }));
  EXPECT_EQ(row_names(screen(client)), (std::vector<std::string>{"Beta", "Gama"}));
  EXPECT_EQ(stored(client).servidores,
            list_of({playout, record(beta.base(), "ingest", "Beta"), record(gama.base(), "ingest", "Gama")}));
  EXPECT_FALSE(screen(client)["conectando"]) << "the second click opened a server";
  EXPECT_EQ(alfa.probes() + beta.probes() + gama.probes(), 0u);
}

TEST_F(StartPageRemoval, DesfazerPutsTheRecordBackWhereItWas) {
  Operator op(client);
  op.click(".tirar", 1);
  ASSERT_TRUE(screen_becomes(client, [](const auto& s) { return s["linhas"].size() == 2; }));
  EXPECT_EQ(toast(client), "Servidor removido. Desfazer");
  EXPECT_EQ(stored(client).servidores,
            list_of({record(alfa.base(), "ingest", "Alfa"), playout, record(gama.base(), "ingest", "Gama")}));

  op.click("#desfazer");
  ASSERT_TRUE(screen_becomes(client, [](const auto& s) { return s["linhas"].size() == 3; }));
  EXPECT_EQ(row_names(screen(client)), (std::vector<std::string>{"Alfa", "Beta", "Gama"}));
  EXPECT_EQ(stored(client).servidores, original);
  EXPECT_EQ(stored(client).ultimo, alfa.base());
  EXPECT_EQ(toast(client), "");

  // The host was handed the restored list too: a storage the engine lost comes back with it.
  client.js(kWindow, "localStorage.clear()");
  open_chooser(client);
  EXPECT_EQ(stored(client).servidores, original);
  EXPECT_EQ(alfa.probes() + beta.probes() + gama.probes(), 0u);
}

TEST_F(StartPageRemoval, TheChanceToUndoPassesAfterAFewSeconds) {
  Operator op(client);
  op.click(".tirar", 2);
  ASSERT_TRUE(screen_becomes(client, [](const auto& s) { return s["linhas"].size() == 2; }));
  EXPECT_EQ(toast(client), "Servidor removido. Desfazer");
  EXPECT_TRUE(client.wait_until([&] { return toast(client).empty(); }, 12s));
  const std::string removed = list_of({record(alfa.base(), "ingest", "Alfa"), playout, record(beta.base(), "ingest", "Beta")});
  EXPECT_EQ(stored(client).servidores, removed);
  // The removal was handed to the host: a storage the engine lost comes back without the server.
  client.js(kWindow, "localStorage.clear()");
  open_chooser(client);
  EXPECT_EQ(stored(client).servidores, removed);
}

}  // namespace
}  // namespace vexo::test::start_page
