// Adding a server from the start page: the check of the typed address, the refusal of other
// products, the host's errors, and what is remembered once a server is accepted.
#include <gtest/gtest.h>

#include "start_page_support.h"

namespace vexo::test::start_page {
namespace {

// Serves as the predicate for screen_becomes. The key has to be present even when there are no
// messages: operator[] on a const json object inserts nothing, and reading a missing key is
// undefined.
bool has_message(const nlohmann::json& shown) { return !shown["mensagens"].empty(); }

// Adding takes two probes of /api/papel, one to check the typed address and one when the server is
// opened. Letting them through one at a time makes the screen between them observable.
TEST(StartPageAdd, AnIngestServerIsCheckedOpenedAndRemembered) {
  RoleServer server("ingest", "Tela do ingest");
  // Held before the client exists, so no probe can be answered early and the short-lived screens
  // below stay up long enough to be polled.
  server.gate().hold();
  Client client;
  ASSERT_TRUE(product_applied(client));
  Operator op(client);

  // The operator types the address loosely; the server is stored under its normalised base.
  add_server(op, "  Ingest da redação  ", "  " + server.address() + "/ ");
  // The first probe is still unanswered here: the button is disabled, but the form remains on
  // screen because nothing has been accepted yet.
  ASSERT_TRUE(screen_becomes(client, [](const auto& s) {
    return s["botao"] == "CONFERINDO O SERVIDOR…" && s["botao_ativo"] == false && s["escolha"] == true;
  })) << screen(client);
  ASSERT_TRUE(client.wait_until([&] { return server.probes() == 1; }));

  // Frees the first probe only. The second one waits at the gate, which keeps the connecting
  // screen up.
  server.gate().let_one_through();
  ASSERT_TRUE(screen_becomes(client, [](const auto& s) {
    return s["conectando"] == true && s["escolha"] == false && s["abrindo"] == "Ingest da redação";
  })) << screen(client);
  ASSERT_TRUE(client.wait_until([&] { return server.probes() == 2; })) << "the open checks the server again";

  server.gate().let_one_through();
  ASSERT_TRUE(shows_root_of(client, server)) << client.uri(kWindow);
  // The path selects the probes and the full target is then compared, so a query string added to
  // the request would fail here.
  for (const auto& request : server.requests()) {
    if (request.path == "/api/papel") {
      EXPECT_EQ(request.method + " " + request.target, "GET /api/papel");
    }
  }
  EXPECT_EQ(server.probes(), 2u);
  EXPECT_EQ(server.root_visits(), 1u);

  // The window is on the server's own page by now; the start page has to come back before its rows
  // and entries can be read.
  open_chooser(client);
  const Stored entries = stored(client);
  EXPECT_EQ(entries.servidores, list_of({record(server.base(), "ingest", "Ingest da redação")}));
  EXPECT_EQ(entries.ultimo, server.base());
  const auto shown = screen(client);
  ASSERT_EQ(row_names(shown), std::vector<std::string>{"Ingest da redação"});
  // The hint shows the normalised base, without the spaces and the trailing slash that were typed.
  EXPECT_EQ(shown["linhas"][0]["dica"], server.base());
}

// Nicknames lose their surrounding spaces; without one a row is named after the product; adding a
// saved base again replaces its record and moves it to the end.
TEST(StartPageAdd, NicknamesAreTrimmedAndReAddingReplacesTheRecord) {
  RoleServer first("ingest", "Primeiro");
  RoleServer second("ingest", "Segundo");
  Client client;
  ASSERT_TRUE(product_applied(client));
  Operator op(client);
  // Each call ends back on the chooser, ready for the next address. A failed ASSERT_TRUE returns
  // from the lambda only, not from the test.
  const auto add_and_return = [&](std::string_view nickname, const std::string& address, const RoleServer& server) {
    add_server(op, nickname, address);
    ASSERT_TRUE(shows_root_of(client, server)) << client.uri(kWindow);
    open_chooser(client);
  };

  // Only the outer spaces go: "   Estúdio 2 " becomes "Estúdio 2", with its inner space kept.
  add_and_return("   Estúdio 2 ", first.address(), first);
  EXPECT_EQ(row_names(screen(client)), std::vector<std::string>{"Estúdio 2"});

  add_and_return("", second.address(), second);
  EXPECT_EQ(row_names(screen(client)), (std::vector<std::string>{"Estúdio 2", "Vexo Ingest"}));

  // The same server, typed another way and with its nickname taken away.
  add_and_return("  ", "http://" + first.address(), first);
  const auto shown = screen(client);
  // Both rows now carry the product's name, so only the hints below can prove the order: the
  // re-added first server comes after the second.
  EXPECT_EQ(row_names(shown), (std::vector<std::string>{"Vexo Ingest", "Vexo Ingest"}));
  EXPECT_EQ(shown["linhas"][0]["dica"], second.base());
  EXPECT_EQ(shown["linhas"][1]["dica"], first.base());
  const Stored entries = stored(client);
  // The nickname is stored empty; "Vexo Ingest" is filled in for display and never written to the
  // record.
  EXPECT_EQ(entries.servidores,
            list_of({record(second.base(), "ingest", ""), record(first.base(), "ingest", "")}));
  EXPECT_EQ(entries.ultimo, first.base());
}

struct Refusal {
  // Held as JSON rather than a string so that a case can also answer with null or a number.
  nlohmann::json papel;
  std::string message;
};

// A server of another product, or of a role the page does not know, is refused and not stored.
TEST(StartPageAdd, ServersOfAnotherRoleAreRefusedAndNotStored) {
  // "Ingest" shows that the role is matched by exact case. "constructor" is a name every plain
  // JavaScript object inherits, so a careless table lookup would find something for it. The last
  // two are not strings at all.
  const std::vector<Refusal> cases = {
      {"playout", "Esse endereço é de um Vexo Playout. Abra pelo aplicativo Vexo Playout."},
      {"gc", "Esse endereço é de um Vexo GC. Abra pelo aplicativo Vexo GC."},
      {"mam", "Esse endereço é de um Vexo MAM. Abra pelo aplicativo Vexo MAM."},
      {"robo", "Esse endereço é de um outro servidor. Abra pelo aplicativo certo."},
      {"Ingest", "Esse endereço é de um outro servidor. Abra pelo aplicativo certo."},
      {"constructor", "Esse endereço é de um outro servidor. Abra pelo aplicativo certo."},
      {nullptr, "Esse endereço é de um outro servidor. Abra pelo aplicativo certo."},
      {7, "Esse endereço é de um outro servidor. Abra pelo aplicativo certo."},
  };
  Client client;
  ASSERT_TRUE(product_applied(client));
  Operator op(client);
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.papel.dump());
    RoleServer server(refusal.papel);
    add_server(op, "Outro", server.address());
    ASSERT_TRUE(screen_becomes(client, has_message));
    const auto shown = screen(client);
    EXPECT_EQ(message(shown), refusal.message);
    EXPECT_EQ(shown["botao"], "CLIQUE AQUI PARA ABRIR");
    EXPECT_TRUE(shown["botao_ativo"]);
    EXPECT_TRUE(shown["escolha"]);
    EXPECT_FALSE(shown["salvos"]);
    // One probe means the refusal came from the check itself; an accepted server would be probed
    // again by the open.
    EXPECT_EQ(server.probes(), 1u);
    EXPECT_EQ(client.uri(kWindow), kStartPage);
  }
  // Read once after all the cases, since a record left by any of them would still be here.
  const Stored entries = stored(client);
  EXPECT_FALSE(entries.servidores);
  EXPECT_FALSE(entries.ultimo);
}

// The host's text reaches the operator unchanged.
TEST(StartPageAdd, TheHostsErrorsAreShownAsTheHostWritesThem) {
  HttpServer web_page;
  web_page.route("/api/papel", [](const HttpRequest&) { return HttpResponse{.body = "<html><body>Olá</body></html>"}; });
  HttpServer failing;
  failing.route("/api/papel", [](const HttpRequest&) { return HttpResponse{.status = 500, .body = "erro"}; });
  // The inner block borrows a free port and then destroys its server, leaving a port number with
  // nobody listening.
  std::uint16_t closed_port = 0;
  {
    HttpServer gone;
    closed_port = gone.port();
  }
  Client client;
  ASSERT_TRUE(product_applied(client));
  Operator op(client);

  op.fill("endereco", "127.0.0.1:" + std::to_string(web_page.port()));
  op.press("Return");
  ASSERT_TRUE(screen_becomes(client, has_message));
  EXPECT_EQ(message(screen(client)), "Isso não é um servidor Vexo.");

  // Only the start and end of the text are compared, because the reason in brackets for a failed
  // connection depends on the system. Both pairs must have the same type for the braced list to
  // compile.
  for (const auto& [port, expected_start] : {std::pair{failing.port(), "O servidor respondeu com erro (status HTTP 500"},
                                             std::pair{closed_port, "O servidor não respondeu ("}}) {
    SCOPED_TRACE(port);
    op.fill("endereco", "127.0.0.1:" + std::to_string(port));
    op.press("Return");
    ASSERT_TRUE(screen_becomes(client, has_message));
    const auto shown = screen(client);
    const std::string text = message(shown);
    EXPECT_TRUE(text.starts_with(expected_start) && text.ends_with(").")) << text;
    EXPECT_EQ(shown["botao"], "CLIQUE AQUI PARA ABRIR");
    EXPECT_TRUE(shown["botao_ativo"]);
  }
  // A status 500 is reported after a single request, with no retry.
  EXPECT_EQ(failing.count("/api/papel"), 1u);
  const Stored entries = stored(client);
  EXPECT_FALSE(entries.servidores);
  EXPECT_FALSE(entries.ultimo);
}

// The server passes the check and then fails the open: it stays saved and is listed at once.
TEST(StartPageAdd, AnOpenThatFailsAfterTheAddKeepsTheServerListed) {
  RoleServer server("ingest");
  server.gate().hold();
  Client client;
  ASSERT_TRUE(product_applied(client));
  Operator op(client);

  add_server(op, "Ingest B", server.address());
  ASSERT_TRUE(client.wait_until([&] { return server.probes() == 1; }));
  server.gate().let_one_through();
  ASSERT_TRUE(client.wait_until([&] { return server.probes() == 2; }));
  // Changed only once the second probe has arrived: the first has already had its good answer, so
  // the 503 hits the open and not the check.
  server.answer_with(HttpResponse{.status = 503, .body = "fora do ar"});
  server.gate().let_one_through();

  ASSERT_TRUE(screen_becomes(client, has_message));
  const auto shown = screen(client);
  const std::string text = message(shown);
  // An error from opening a saved server starts with its nickname, unlike the errors of the
  // address check, which stand alone.
  EXPECT_EQ(text, "Ingest B: O servidor respondeu com erro (status HTTP 503).");
  EXPECT_TRUE(shown["escolha"]);
  EXPECT_FALSE(shown["conectando"]);
  EXPECT_TRUE(shown["salvos"]);
  EXPECT_EQ(row_names(shown), std::vector<std::string>{"Ingest B"});
  EXPECT_EQ(shown["botao"], "CLIQUE AQUI PARA ABRIR") << "the typed address is still there";
  EXPECT_TRUE(shown["botao_ativo"]);
  EXPECT_EQ(client.uri(kWindow), kStartPage);
  EXPECT_EQ(server.root_visits(), 0u);

  const Stored entries = stored(client);
  // The record is written once the check passes, before the open has succeeded, which is why it
  // survives the 503.
  EXPECT_EQ(entries.servidores, list_of({record(server.base(), "ingest", "Ingest B")}));
  EXPECT_FALSE(entries.ultimo) << "only an open that succeeds is remembered as the last";
}

}  // namespace
}  // namespace vexo::test::start_page
