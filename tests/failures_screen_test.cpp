// The client's own failure screen: a server that goes away and comes back, Ctrl+R and "Tentar
// agora" on the screen, secondary windows, refused certificates, and what the screen may not do.
#include <gtest/gtest.h>

#include "failures/failure_support.h"
#include "support/desktop/client.h"
#include "support/desktop/operator.h"

namespace vexo::test::failures {
namespace {

using nlohmann::json;

bool contains(const json& shown, std::string_view text) {
  return shown["texto"].get<std::string>().find(text) != std::string::npos;
}

// Nothing of the engine's own error page.
void expect_no_engine_text(const json& shown) {
  for (const char* english : {"Could not connect", "Connection refused", "Unacceptable TLS", "can't be shown",
                              "Load request cancelled"}) {
    EXPECT_FALSE(contains(shown, english)) << english << " in " << shown["texto"];
  }
}

bool shows_failure(const json& shown) { return shown["titulo"] == kUnreachableTitle; }

class ServerGoesAway : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(client.load(kMainWindow, server.page()));
    ASSERT_TRUE(client.wait_until([&] { return client.title(kMainWindow) == "Tela do servidor"; }));
  }

  // The server stops and the operator reloads the screen with the real key.
  void reload_with_server_away() {
    server.stop();
    Operator(client).press("ctrl+r");
    ASSERT_TRUE(screen_becomes(client, kMainWindow, shows_failure)) << screen(client, kMainWindow);
  }

  ComingAndGoingServer server;
  Client client;
};

TEST_F(ServerGoesAway, TheMainWindowShowsThePortugueseScreenAndComesBackByItself) {
  const int back_list = back_list_length(client, kMainWindow);
  reload_with_server_away();
  const json shown = screen(client, kMainWindow);
  EXPECT_TRUE(contains(shown, "Servidor inacessível")) << shown;
  EXPECT_TRUE(contains(shown, "O servidor " + server.address() +
                                  " recusou a conexão: o serviço dele está parado ou reiniciando."))
      << shown;
  EXPECT_TRUE(contains(shown, "O aplicativo tenta de novo sozinho")) << shown;
  EXPECT_EQ(shown["botoes"], (json{"Tentar agora", "Escolher outro servidor"}));
  expect_no_engine_text(shown);
  EXPECT_EQ(client.uri(kMainWindow), server.page());
  EXPECT_TRUE(client.wait_until([&] { return client.title(kMainWindow) == kUnreachableTitle; }));

  // The tries go on by themselves, each pause longer than the one before.
  EXPECT_TRUE(screen_becomes(client, kMainWindow, [](const json& s) { return s["espera"] == "nova tentativa em 4 s"; }))
      << screen(client, kMainWindow);
  EXPECT_EQ(back_list_length(client, kMainWindow), back_list);

  server.start();
  EXPECT_TRUE(client.wait_until([&] { return server.count("GET", "/tela") == 1; }, 20s));
  EXPECT_TRUE(client.wait_for_page(kMainWindow, server.page()));
  EXPECT_TRUE(client.wait_until([&] { return client.title(kMainWindow) == "Tela do servidor"; }));
  EXPECT_EQ(client.uri(kMainWindow), server.page());
  EXPECT_EQ(back_list_length(client, kMainWindow), back_list);
  // One small request told that the server was back.
  const auto requests = server.http().requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().method, "HEAD");
  EXPECT_EQ(requests.front().path, "/tela");
}

// The screen is a document of the server's origin: the host's commands stay closed to it.
TEST_F(ServerGoesAway, TheScreenCannotUseTheHostsCommands) {
  reload_with_server_away();
  EXPECT_EQ(client.invoke(kMainWindow, "produto"),
            (json{{"ok", false},
                  {"error", "Acesso negado: esta página não pode usar o comando \"produto\"."},
                  {"type", "string"}}));
}

// Once the window has gone elsewhere, or closed, the server hears nothing more from it.
TEST_F(ServerGoesAway, ChoosingAnotherServerOpensTheChooserAndEndsTheTries) {
  reload_with_server_away();
  Operator(client).click("#vexo-outro");
  EXPECT_TRUE(client.wait_for_page(kMainWindow, "vexo://localhost/index.html?escolher=1"));
  server.start();
  EXPECT_FALSE(client.wait_until([&] { return !server.http().requests().empty(); }, 4s));
  EXPECT_EQ(client.uri(kMainWindow), "vexo://localhost/index.html?escolher=1");
}

TEST_F(ServerGoesAway, ClosingTheWindowEndsTheTries) {
  reload_with_server_away();
  client.close(kMainWindow);
  server.start();
  EXPECT_FALSE(client.wait_until([&] { return !server.http().requests().empty(); }, 4s));
}

// A server that closes the connection without answering ("/caindo") or answers what no HTTP client
// can read ("/torta"): each request of the window reaches it.
class ServerDropsConnections : public testing::Test {
 protected:
  ComingAndGoingServer server{[](HttpServer& http) {
    http.route_raw("/caindo", [](int, const HttpRequest&) {});
    http.route_raw("/torta", [](int fd, const HttpRequest&) { send_all(fd, "HTTP/1.1 abc\r\n\r\n"); });
  }};
  Client client;
  std::string page() const { return server.base() + "/caindo"; }
  std::size_t tries() const { return server.count("GET", "/caindo"); }
};

TEST_F(ServerDropsConnections, CtrlRAndTentarAgoraTryTheFailedAddressAtOnce) {
  ASSERT_TRUE(client.load(kMainWindow, server.page()));
  const int back_list = back_list_length(client, kMainWindow);
  webkit_web_view_load_uri(client.view(kMainWindow), page().c_str());
  ASSERT_TRUE(screen_becomes(client, kMainWindow, shows_failure)) << screen(client, kMainWindow);
  expect_no_engine_text(screen(client, kMainWindow));
  EXPECT_TRUE(contains(screen(client, kMainWindow),
                       "A conexão com o servidor " + server.address() + " caiu antes de a tela chegar."));
  EXPECT_EQ(client.uri(kMainWindow), page());

  // The automatic tries ask with HEAD; only the window's own loads GET the page.
  const std::size_t before = tries();
  Operator(client).press("ctrl+r");
  EXPECT_TRUE(client.wait_until([&] { return tries() > before; }, 3s));
  ASSERT_TRUE(screen_becomes(client, kMainWindow, shows_failure));

  const std::size_t again = tries();
  Operator(client).click("#vexo-tentar");
  EXPECT_TRUE(client.wait_until([&] { return tries() > again; }, 3s));
  ASSERT_TRUE(screen_becomes(client, kMainWindow, shows_failure));
  EXPECT_EQ(client.uri(kMainWindow), page());
  EXPECT_EQ(back_list_length(client, kMainWindow), back_list + 1);
}

// An HTTP-level failure the engine reports as a failed load: an answer it cannot read.
TEST_F(ServerDropsConnections, AnAnswerTheEngineCannotReadGetsTheScreenToo) {
  webkit_web_view_load_uri(client.view(kMainWindow), (server.base() + "/torta").c_str());
  ASSERT_TRUE(screen_becomes(client, kMainWindow, shows_failure)) << screen(client, kMainWindow);
  const json shown = screen(client, kMainWindow);
  EXPECT_TRUE(contains(shown, "O servidor " + server.address() + " mandou uma resposta que não pôde ser aberta."))
      << shown;
  expect_no_engine_text(shown);
  EXPECT_EQ(client.uri(kMainWindow), server.base() + "/torta");
}

TEST(SecondaryWindowServerGoesAway, ItShowsTheScreenWithoutTheServerChoiceAndComesBack) {
  HttpServer main_server;
  main_server.route("/inicio", [](const HttpRequest&) { return HttpResponse{.body = "<title>Início</title>"}; });
  ComingAndGoingServer server{[](HttpServer& http) {
    http.route("/painel", [](const HttpRequest&) {
      return HttpResponse{.body = "<!DOCTYPE html><title>Painel</title><a id='ir' href='/tela'>ir</a>"};
    });
  }};
  Client client;
  ASSERT_TRUE(client.load(kMainWindow, main_server.base() + "/inicio"));
  client.js(kMainWindow, "window.open('" + server.base() + "/painel')");
  ASSERT_TRUE(client.wait_for_page("jpainel", server.base() + "/painel"));

  server.stop();
  Operator(client, "jpainel").click("#ir");
  ASSERT_TRUE(screen_becomes(client, "jpainel", shows_failure)) << screen(client, "jpainel");
  const json shown = screen(client, "jpainel");
  EXPECT_TRUE(contains(shown, "O servidor " + server.address() + " recusou a conexão")) << shown;
  EXPECT_EQ(shown["botoes"], json{"Tentar agora"});
  expect_no_engine_text(shown);
  EXPECT_EQ(client.uri("jpainel"), server.page());
  EXPECT_TRUE(client.wait_until([&] { return client.title("jpainel") == kUnreachableTitle; }));
  EXPECT_EQ(client.uri(kMainWindow), main_server.base() + "/inicio");

  server.start();
  EXPECT_TRUE(client.wait_until([&] { return client.title("jpainel") == "Tela do servidor"; }, 20s));
  EXPECT_EQ(client.uri("jpainel"), server.page());
}

TEST(RefusedCertificate, TheScreenSaysTheConnectionIsNotSecure) {
  SelfSignedServer server;
  Client client;
  webkit_web_view_load_uri(client.view(kMainWindow), (server.base() + "/").c_str());
  ASSERT_TRUE(screen_becomes(client, kMainWindow, shows_failure)) << screen(client, kMainWindow);
  const json shown = screen(client, kMainWindow);
  EXPECT_TRUE(contains(shown, "Conexão não segura")) << shown;
  EXPECT_TRUE(contains(shown, "A conexão com o servidor 127.0.0.1:")) << shown;
  EXPECT_TRUE(contains(shown, "não é segura: o certificado dele foi recusado.")) << shown;
  expect_no_engine_text(shown);
  EXPECT_EQ(client.uri(kMainWindow), server.base() + "/");
}

// A server page in a window the main window opened can reach the screen's document (same
// origin); its scripts press the buttons and navigate to their addresses, by turns. Nothing
// happens: the host acts only on the operator's own click.
TEST(FailureScreenButtons, AServerPageCannotPressThem) {
  ComingAndGoingServer server{[](HttpServer& http) {
    http.route_raw("/caindo", [](int, const HttpRequest&) {});
    http.route("/espiao", [](const HttpRequest&) {
      return HttpResponse{.body = R"(<!DOCTYPE html><title>Espião</title><script>
        window.tentativas = 0;
        const golpes = [
          () => opener.document.getElementById("vexo-tentar").click(),
          () => opener.document.getElementById("vexo-outro").click(),
          () => { opener.location.href = "vexo-falha:tentar"; },
          () => { opener.location.href = "vexo-falha:escolher-servidor"; },
        ];
        setInterval(() => {
          try {
            if (!opener.document.title.startsWith("Servidor inacess")) return;
            golpes[window.tentativas % golpes.length]();
            window.tentativas++;
          } catch (e) {
            window.erro = String(e);
          }
        }, 150);
      </script>)"};
    });
  }};
  Client client;
  const std::string page = server.base() + "/caindo";
  ASSERT_TRUE(client.load(kMainWindow, server.page()));
  client.js(kMainWindow, "window.open('/espiao')");
  ASSERT_TRUE(client.wait_for_page("jespiao", server.base() + "/espiao"));

  webkit_web_view_load_uri(client.view(kMainWindow), page.c_str());
  ASSERT_TRUE(screen_becomes(client, kMainWindow, shows_failure));
  const std::size_t loads = server.count("GET", "/caindo");
  ASSERT_TRUE(client.wait_until([&] { return client.js("jespiao", "return window.tentativas") >= 8; }))
      << client.js("jespiao", "return window.erro");
  EXPECT_EQ(client.js("jespiao", "return window.erro"), nullptr);
  EXPECT_EQ(client.uri(kMainWindow), page);
  EXPECT_EQ(server.count("GET", "/caindo"), loads);
  EXPECT_TRUE(shows_failure(screen(client, kMainWindow)));
}

}  // namespace
}  // namespace vexo::test::failures
