// The start page's chooser as the operator first meets it: the product's look and texts, the open
// button following the address field, messages going away as the operator types, and the query
// that keeps the last server from being reopened.
#include <gtest/gtest.h>

#include "start_page_support.h"

namespace vexo::test::start_page {
namespace {

TEST(StartPageChooser, FirstStartShowsTheIngestChooserWithNothingSaved) {
  Client client;
  ASSERT_TRUE(product_applied(client));
  EXPECT_TRUE(client.wait_until([&] { return client.title(kWindow) == "Vexo Ingest"; })) << client.title(kWindow);

  const auto shown = screen(client);
  EXPECT_EQ(shown["titulo"], "Vexo Ingest");
  EXPECT_TRUE(shown["escolha"]);
  EXPECT_FALSE(shown["conectando"]);
  EXPECT_EQ(shown["botao"], "DIGITE O ENDEREÇO DO SERVIDOR");
  EXPECT_FALSE(shown["botao_ativo"]);
  EXPECT_EQ(message(shown), "");
  EXPECT_FALSE(shown["salvos"]) << "an empty saved list is not shown";
  EXPECT_TRUE(shown["linhas"].empty());

  const auto page = client.js(kWindow, R"JS(
    const q = id => document.getElementById(id);
    const logos = [];
    for (const logo of [q("logo"), q("logo2")]) {
      await logo.decode();
      logos.push({fonte: logo.getAttribute("src"), alt: logo.alt, largura: logo.naturalWidth, altura: logo.naturalHeight});
    }
    return {
      cartao: q("titulo").innerText,
      rotulos: [...document.querySelectorAll("label")].map(l => l.innerText.trim()),
      apelido: q("apelido").placeholder,
      endereco: q("endereco").placeholder,
      logos,
      altura_logo: q("logo").getBoundingClientRect().height,
      cor: getComputedStyle(document.body).getPropertyValue("--cor").trim(),
      outro: q("outro").innerText,
    };
  )JS");
  EXPECT_EQ(page["cartao"], "Abrir um servidor");
  EXPECT_EQ(page["rotulos"], nlohmann::json({"NOME DO SERVIDOR (OPCIONAL)", "ENDEREÇO DO SERVIDOR"}));
  EXPECT_EQ(page["apelido"], "Exemplo: Ingest da redação");
  EXPECT_EQ(page["endereco"], "Exemplo: 192.168.1.140");
  const nlohmann::json logo = {{"fonte", "marcas/logo-ingest.png"}, {"alt", "Vexo Ingest"}, {"largura", 596}, {"altura", 300}};
  EXPECT_EQ(page["logos"], nlohmann::json({logo, logo}));
  EXPECT_EQ(page["altura_logo"], 72);
  EXPECT_EQ(page["cor"], "#d83c41");
  EXPECT_EQ(page["outro"], "ESCOLHER OUTRO SERVIDOR");

  const Stored entries = stored(client);
  EXPECT_FALSE(entries.servidores) << "looking writes nothing";
  EXPECT_FALSE(entries.ultimo);
}

TEST(StartPageChooser, TheOpenButtonFollowsTheAddressField) {
  Client client;
  ASSERT_TRUE(product_applied(client));
  Operator op(client);
  const auto button = [&] {
    const auto shown = screen(client);
    return std::pair<std::string, bool>{shown["botao"], shown["botao_ativo"]};
  };
  const std::pair<std::string, bool> waiting{"DIGITE O ENDEREÇO DO SERVIDOR", false};
  const std::pair<std::string, bool> ready{"CLIQUE AQUI PARA ABRIR", true};

  op.fill("endereco", "   ");
  EXPECT_EQ(button(), waiting) << "spaces are no address";
  // Enter in either field, then a key in the nickname field: once the page holds that key it has
  // handled the Enters, and none of them may have started a check.
  op.press("Return");
  op.fill("apelido", "x");
  op.press("Return");
  op.fill("apelido", "xy");
  EXPECT_EQ(button(), waiting);
  EXPECT_EQ(message(screen(client)), "");

  op.fill("endereco", " 10 ");
  EXPECT_EQ(button(), ready);
  EXPECT_EQ(client.js(kWindow, "return getComputedStyle(document.getElementById('abrir')).backgroundColor"),
            "rgb(216, 60, 65)")
      << "an enabled open button wears the product's colour";
  op.fill("endereco", "");
  EXPECT_EQ(button(), waiting);
  EXPECT_EQ(client.js(kWindow, "return getComputedStyle(document.getElementById('abrir')).backgroundColor"),
            "rgb(30, 34, 41)")
      << "a disabled open button wears the panel colour";
}

TEST(StartPageChooser, EveryChangeOfTheAddressRemovesTheMessage) {
  HttpServer not_vexo;
  not_vexo.route("/api/papel", [](const HttpRequest&) { return HttpResponse{.body = "<html><body>oi</body></html>"}; });
  const std::string address = "127.0.0.1:" + std::to_string(not_vexo.port());
  Client client;
  ASSERT_TRUE(product_applied(client));
  Operator op(client);
  const auto message_shown = [&] { return screen_becomes(client, [](const auto& s) { return !s["mensagens"].empty(); }); };
  const auto message_gone = [&] { return screen_becomes(client, [](const auto& s) { return s["mensagens"].empty(); }); };

  op.fill("endereco", address);
  op.press("Return");
  ASSERT_TRUE(message_shown());
  op.type("0");
  EXPECT_TRUE(message_gone()) << "typing a character";
  EXPECT_EQ(screen(client)["botao"], "CLIQUE AQUI PARA ABRIR");

  op.press("BackSpace");
  op.press("Return");
  ASSERT_TRUE(message_shown());
  op.press("BackSpace");
  EXPECT_TRUE(message_gone()) << "deleting a character";
  EXPECT_EQ(not_vexo.count("/api/papel"), 2u);
}

// The page reopens the last server only when its query does not hold the letters "escolher".
TEST(StartPageChooser, AQueryWithEscolherShowsTheChooserAndReopensNothing) {
  RoleServer server("ingest", "Tela do ingest");
  Client client;
  ASSERT_TRUE(product_applied(client));
  seed(client, list_of({record(server.base(), "ingest", "Redação")}), server.base());

  // Everything from "?" on counts, a fragment after the query too.
  for (const char* query :
       {"?escolher=1", "?escolher", "?modo=escolher", "?a=1&escolher=0", "?escolhera=2", "?a=1#escolher"}) {
    SCOPED_TRACE(query);
    open_chooser(client, std::string(kStartPage) + query);
    const auto shown = screen(client);
    EXPECT_TRUE(shown["escolha"]);
    EXPECT_FALSE(shown["conectando"]);
    EXPECT_EQ(row_names(shown), std::vector<std::string>{"Redação"});
    EXPECT_EQ(shown["linhas"][0]["dica"], server.base()) << "the address shows only as the row's tooltip";
    EXPECT_EQ(shown["linhas"][0]["texto"], "Redação ABRIR › REMOVER");
    EXPECT_EQ(message(shown), "");
  }
  EXPECT_EQ(server.probes(), 0u);

  // The same storage without the word reopens the server: the cases above were not vacuous.
  start_loading(client, std::string(kStartPage) + "?escolhe=1");
  EXPECT_TRUE(shows_root_of(client, server));
  EXPECT_EQ(server.probes(), 1u);
}

// The button on the connecting screen abandons the open and brings the chooser back.
TEST(StartPageChooser, ChoosingAnotherServerWhileConnectingLoadsTheChooser) {
  RoleServer server("ingest");
  Client client;
  ASSERT_TRUE(product_applied(client));
  seed(client, list_of({record(server.base(), "ingest", "")}), server.base());
  Operator op(client);

  // The host gives a probe 3 seconds: the operator clicks while the held one still runs.
  server.gate().hold();
  start_loading(client, kStartPage);
  ASSERT_TRUE(screen_becomes(client, [](const auto& s) { return s["conectando"] == true && s["abrindo"] == "Vexo Ingest"; }))
      << screen(client);
  op.click("#outro");
  EXPECT_TRUE(client.wait_for_page(kWindow, kChooserPage));
  EXPECT_EQ(client.uri(kWindow), kChooserPage);
  ASSERT_TRUE(product_applied(client));
  const auto shown = screen(client);
  EXPECT_TRUE(shown["escolha"]);
  EXPECT_FALSE(shown["conectando"]);
  EXPECT_EQ(row_names(shown), std::vector<std::string>{"Vexo Ingest"});
  EXPECT_EQ(message(shown), "");
  EXPECT_EQ(server.probes(), 1u);
}

}  // namespace
}  // namespace vexo::test::start_page
