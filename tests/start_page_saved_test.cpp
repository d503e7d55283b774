// Servers remembered on this computer: reopening the last one at start, opening and removing rows,
// records of other products, and storage left in shapes the page did not write.
#include <gtest/gtest.h>

#include "start_page_support.h"

namespace vexo::test::start_page {
namespace {

TEST(StartPageSaved, TheNextStartReopensTheLastServerFromTheConnectingScreen) {
  RoleServer server("ingest", "Tela do ingest");
  ASSERT_EQ(run_in_child([&] {
              Client client;
              ASSERT_TRUE(product_applied(client));
              Operator op(client);
              add_server(op, "Redação", server.address());
              EXPECT_TRUE(shows_root_of(client, server));
            }),
            0);
  ASSERT_EQ(server.probes(), 2u);

  server.gate().hold();
  ASSERT_EQ(run_in_child([&] {
              Client client(false);
              EXPECT_TRUE(screen_becomes(client, [](const auto& s) {
                return s["conectando"] == true && s["escolha"] == false && s["abrindo"] == "Redação";
              }));
              release_one_probe(server);
              EXPECT_TRUE(shows_root_of(client, server)) << client.uri(kWindow);
            }),
            0);
  EXPECT_EQ(server.probes(), 3u) << "the reopen checks the server once";
  EXPECT_EQ(server.root_visits(), 2u);
}

TEST(StartPageSaved, AFailedReopenAtStartLeavesTheChooserWithTheMessage) {
  HttpServer failing;
  failing.route("/api/papel", [](const HttpRequest&) { return HttpResponse{.status = 500, .body = "erro"}; });
  Client client;
  ASSERT_TRUE(product_applied(client));
  seed(client, list_of({record(failing.base(), "ingest", "Redação")}), failing.base());

  start_loading(client, kStartPage);
  ASSERT_TRUE(screen_becomes(client, [](const auto& s) { return !s["mensagens"].empty(); }));
  const auto shown = screen(client);
  const std::string text = message(shown);
  EXPECT_EQ(text, "Redação: O servidor respondeu com erro (status HTTP 500).");
  EXPECT_TRUE(shown["escolha"]);
  EXPECT_FALSE(shown["conectando"]);
  EXPECT_EQ(row_names(shown), std::vector<std::string>{"Redação"});
  EXPECT_EQ(shown["botao"], "DIGITE O ENDEREÇO DO SERVIDOR");
  EXPECT_FALSE(shown["botao_ativo"]);
  EXPECT_EQ(stored(client).ultimo, failing.base()) << "the next start tries the same server again";
}

// A click anywhere on a row opens it; the open does not compare roles again.
TEST(StartPageSaved, ARowOpensItsServerEvenWhenItNowReportsAnotherRole) {
  RoleServer server("playout", "Agora playout");
  Client client;
  ASSERT_TRUE(product_applied(client));
  seed(client, list_of({record(server.base(), "ingest", "Antigo ingest")}), std::nullopt);
  open_chooser(client);

  Operator op(client);
  op.click(".servidor .entrar");
  EXPECT_TRUE(shows_root_of(client, server)) << client.uri(kWindow);
  EXPECT_EQ(server.probes(), 1u);
  open_chooser(client);
  EXPECT_EQ(stored(client).ultimo, server.base());
}

TEST(StartPageSaved, RemovingNeverOpensAndTheLastRowTakesTheSectionAlong) {
  RoleServer alfa("ingest");
  RoleServer beta("ingest");
  const std::string playout = record("http://127.0.0.1:1", "playout", "Playout");
  Client client;
  ASSERT_TRUE(product_applied(client));
  seed(client, list_of({record(alfa.base(), "ingest", "Alfa"), playout, record(beta.base(), "ingest", "")}),
       alfa.base());
  open_chooser(client);
  ASSERT_EQ(row_names(screen(client)), (std::vector<std::string>{"Alfa", "Vexo Ingest"}));

  Operator op(client);
  op.click(".tirar", 0);
  ASSERT_TRUE(screen_becomes(client, [](const auto& s) { return s["linhas"].size() == 1; }));
  auto shown = screen(client);
  EXPECT_EQ(row_names(shown), std::vector<std::string>{"Vexo Ingest"});
  EXPECT_FALSE(shown["conectando"]) << "removing opened the server";
  EXPECT_TRUE(shown["salvos"]);
  Stored entries = stored(client);
  EXPECT_EQ(entries.servidores, list_of({playout, record(beta.base(), "ingest", "")}));
  EXPECT_EQ(entries.ultimo, alfa.base()) << "the last server is never cleared";

  // A second click on the same spot right after the first would be a double-click, which removes
  // one server only (start_page_focus_undo_test): this removal is a click of its own.
  op.wait_out_double_click();
  op.click(".tirar", 0);
  ASSERT_TRUE(screen_becomes(client, [](const auto& s) { return s["linhas"].empty(); }));
  shown = screen(client);
  EXPECT_FALSE(shown["salvos"]) << "the heading goes with the last row";
  EXPECT_FALSE(shown["conectando"]);
  EXPECT_EQ(stored(client).servidores, list_of({playout}));
  EXPECT_EQ(alfa.probes() + beta.probes(), 0u);
}

// A record of another product is neither listed nor reopened, even as the last server, and it
// survives the adding and removing of other servers.
TEST(StartPageSaved, RecordsOfAnotherRoleAreKeptButNeverShownOrReopened) {
  RoleServer playout("playout");
  RoleServer old_ingest("ingest");
  RoleServer added("ingest", "Novo ingest");
  const std::string playout_record = record(playout.base(), "playout", "Playout do estúdio");
  Client client;
  ASSERT_TRUE(product_applied(client));
  seed(client, list_of({playout_record, record(old_ingest.base(), "ingest", "Ingest I")}), playout.base());

  open_chooser(client, kStartPage);
  auto shown = screen(client);
  EXPECT_TRUE(shown["escolha"]);
  EXPECT_FALSE(shown["conectando"]);
  EXPECT_EQ(row_names(shown), std::vector<std::string>{"Ingest I"});

  Operator op(client);
  add_server(op, "Novo", added.address());
  ASSERT_TRUE(shows_root_of(client, added));
  open_chooser(client);
  EXPECT_EQ(stored(client).servidores, list_of({playout_record, record(old_ingest.base(), "ingest", "Ingest I"),
                                                record(added.base(), "ingest", "Novo")}));

  op.click(".tirar", 0);
  ASSERT_TRUE(screen_becomes(client, [](const auto& s) { return s["linhas"].size() == 1; }));
  EXPECT_EQ(stored(client).servidores, list_of({playout_record, record(added.base(), "ingest", "Novo")}));
  EXPECT_EQ(playout.probes() + old_ingest.probes(), 0u);
}

// Storage holding something other than a list reads as an empty list; the next add replaces it.
TEST(StartPageSaved, StorageThatIsNotAListReadsAsEmpty) {
  RoleServer server("ingest");
  Client client;
  ASSERT_TRUE(product_applied(client));
  Operator op(client);
  for (const char* text : {"não é JSON", "{}", "5", "null", "\"[]\"", "{\"base\":\"x\",\"papel\":\"ingest\"}", ""}) {
    SCOPED_TRACE(text);
    seed(client, text, server.base());
    open_chooser(client, kStartPage);
    const auto shown = screen(client);
    EXPECT_TRUE(shown["escolha"]);
    EXPECT_FALSE(shown["conectando"]);
    EXPECT_FALSE(shown["salvos"]);
    EXPECT_EQ(message(shown), "");
    EXPECT_EQ(stored(client).servidores, text) << "reading leaves the entry alone";

    add_server(op, "", server.address());
    ASSERT_TRUE(shows_root_of(client, server));
    open_chooser(client);
    EXPECT_EQ(stored(client).servidores, list_of({record(server.base(), "ingest", "")}));
  }
}

// Elements of the list that are not records are never shown or opened; they stay as they are
// unless they hold the base of a server being added or removed, which keeps one element per base.
TEST(StartPageSaved, ListElementsThatAreNotRecordsAreNeverUsedAndGiveWayToTheirBase) {
  RoleServer unnamed("ingest");  // its element has no nickname member
  RoleServer valid("ingest");
  const std::vector<std::string> strays = {
      "5", "null", "\"texto\"", "[]", "{\"base\":\"" + unnamed.base() + "\",\"papel\":\"ingest\"}",
      "{\"base\":7,\"papel\":\"ingest\",\"apelido\":\"Sete\"}",
      "{\"base\":\"http://127.0.0.1:1\",\"papel\":\"ingest\",\"apelido\":false}"};
  std::vector<std::string> saved = strays;
  saved.push_back("{\"base\":\"" + valid.base() + "\",\"apelido\":\"Sem papel\"}");
  saved.push_back(record(valid.base(), "ingest", "Válido"));
  Client client;
  ASSERT_TRUE(product_applied(client));
  seed(client, list_of(saved), unnamed.base());

  open_chooser(client, kStartPage);
  const auto shown = screen(client);
  EXPECT_FALSE(shown["conectando"]) << "an element that is not a record is never reopened";
  EXPECT_EQ(row_names(shown), std::vector<std::string>{"Válido"});

  Operator op(client);
  op.click(".tirar", 0);
  ASSERT_TRUE(screen_becomes(client, [](const auto& s) { return s["linhas"].empty(); }));
  EXPECT_EQ(stored(client).servidores, list_of(strays)) << "both elements with the removed base went";

  add_server(op, "", unnamed.address());
  ASSERT_TRUE(shows_root_of(client, unnamed));
  open_chooser(client);
  // The incomplete element with the added base made way for the new record; the others stayed.
  std::vector<std::string> after;
  for (const std::string& stray : strays) {
    if (stray.find(unnamed.base()) == std::string::npos) after.push_back(stray);
  }
  ASSERT_EQ(after.size(), strays.size() - 1);
  after.push_back(record(unnamed.base(), "ingest", ""));
  EXPECT_EQ(stored(client).servidores, list_of(after));
  EXPECT_EQ(valid.probes(), 0u);
}

}  // namespace
}  // namespace vexo::test::start_page
