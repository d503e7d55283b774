// Script dialogs and HTTP logins end to end: the dialogs the operator sees (title, texts, buttons,
// fields), answered with real keys, and what the page or the server gets back.
#include <glib.h>
#include <gtest/gtest.h>

#include "core/dialog_texts.h"
#include "duties/duty_support.h"
#include "support/desktop/client.h"
#include "support/desktop/operator.h"
#include "support/net/http_server.h"

namespace vexo::test::duties {
namespace {

constexpr char kWindow[] = "principal";
constexpr char kProduct[] = "Vexo Ingest";

// Builds the Authorization value a browser sends for HTTP Basic: the base64 of user, colon and
// password. For "a" and "b" it encodes the 3 bytes "a:b" into "YTpi". The joined string is a
// temporary that lives until the end of the statement, long enough for its data pointer.
std::string basic(const std::string& user, const std::string& password) {
  GCharPtr encoded(g_base64_encode(reinterpret_cast<const guchar*>((user + ":" + password).data()),
                                   user.size() + 1 + password.size()));
  return std::string("Basic ") + encoded.get();
}

// Gives each test its own server and a client already on /tela. Tests open a dialog through start
// or a real click, read it with wait_for_dialog, answer it with keys, and then check the page or
// the server's requests.
class Dialogs : public testing::Test {
 protected:
  Dialogs() {
    // The page objects to being left only while window.proteger is set, so the other tests can
    // leave it without a dialog.
    server.route("/tela", [](const HttpRequest&) {
      return HttpResponse{
          .body =
              "<!doctype html><title>Tela</title><a id=sair href='/outra'>sair</a>"
              "<script>window.onbeforeunload = e => { if (window.proteger) e.preventDefault(); };</script>"};
    });
    server.route("/outra", [](const HttpRequest&) { return HttpResponse{.body = "<title>Outra</title>"}; });
    // The challenge header with status 401 is what makes the engine ask for a login; the body is
    // what remains on screen if the operator declines.
    server.route("/protegido", [](const HttpRequest& request) {
      if (request.header("Authorization") == basic("operador", "certa")) {
        return HttpResponse{.body = "<title>Área protegida</title>"};
      }
      return HttpResponse{.status = 401,
                          .body = "<title>Sem acesso</title>",
                          .headers = {{"WWW-Authenticate", "Basic realm=\"Vexo\""}}};
    });
    // EXPECT and not ASSERT, because ASSERT contains a return with a value-like expression that a
    // constructor cannot hold.
    EXPECT_TRUE(client.load(kWindow, server.base() + "/tela"));
  }

  // Runs `call` in the page without waiting for it (the dialog holds the page until answered) and
  // keeps what it returns in window.resposta, as JSON ("undefined" for nothing).
  void start(const std::string& call) {
    // The marker is written before the call, so an unanswered dialog can be told from any result.
    // The braces keep r local, so the script can run again in the same page. The undefined case is
    // spelled out because JSON.stringify gives no string for it.
    const std::string script = "window.resposta = 'pendente'; { const r = " + call +
                               "; window.resposta = r === undefined ? 'undefined' : JSON.stringify(r); }";
    webkit_web_view_evaluate_javascript(client.view(kWindow), script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
  }
  // Polls with short tries, since the page may not run scripts while a dialog holds it. If no
  // answer comes, it returns "pendente", which then fails the caller's comparison.
  std::string page_answer() {
    std::string answer = "pendente";
    client.wait_until([&] {
      const auto value = client.try_js(kWindow, "return window.resposta", 1s);
      if (value && value->is_string()) answer = value->get<std::string>();
      return answer != "pendente";
    });
    return answer;
  }

  // Declared before the client, so it is destroyed after it and keeps serving for as long as the
  // client exists.
  HttpServer server;
  Client client;
};

// Escape must count as Cancel, although OK is also offered.
TEST_F(Dialogs, ConfirmAnsweredWithEscapeReturnsFalse) {
  start("confirm('Apagar o clipe 42?')");
  const DialogView dialog = wait_for_dialog(client, kWindow);
  ASSERT_NE(dialog.window, nullptr);
  EXPECT_EQ(dialog.title, kProduct);
  EXPECT_EQ(dialog.texts, std::vector<std::string>{"Apagar o clipe 42?"});
  EXPECT_EQ(dialog.buttons, (std::vector<std::string>{"Cancelar", "OK"}));
  press_in(dialog.window, "Escape");
  EXPECT_EQ(page_answer(), "false");
  EXPECT_TRUE(no_dialog_over(client, kWindow));
}

// Each dialog as the page asked for it, answered with the keys an operator would use.
TEST_F(Dialogs, AlertConfirmAndPromptAnswerThePageAsABrowserDoes) {
  struct Case {
    std::string call;
    std::vector<std::string> buttons;
    std::vector<std::string> fields;
    std::string typed;  // before the keys
    std::string keys;
    std::string answer;
  };
  // Answers are JSON text: a string result carries its own quotes, while a cancelled prompt is a
  // bare null. An alert returns nothing whichever key closes it.
  const std::vector<Case> cases = {
      {"alert('Gravação iniciada')", {"OK"}, {}, "", "Return", "undefined"},
      {"alert('Gravação iniciada')", {"OK"}, {}, "", "Escape", "undefined"},
      {"confirm('Apagar?')", {"Cancelar", "OK"}, {}, "", "Return", "true"},
      {"prompt('Nome do clipe', 'clipe-01')", {"Cancelar", "OK"}, {"clipe-01"}, "", "Return", "\"clipe-01\""},
      {"prompt('Nome do clipe', 'clipe-01')",
       {"Cancelar", "OK"},
       {"clipe-01"},
       "entrevista",
       "Return",
       "\"entrevista\""},
      {"prompt('Nome do clipe', 'clipe-01')", {"Cancelar", "OK"}, {"clipe-01"}, "", "Escape", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call + " " + c.typed + " " + c.keys);
    start(c.call);
    const DialogView dialog = wait_for_dialog(client, kWindow);
    ASSERT_NE(dialog.window, nullptr);
    EXPECT_EQ(dialog.title, kProduct);
    EXPECT_EQ(dialog.buttons, c.buttons);
    EXPECT_EQ(dialog.fields, c.fields);
    if (!c.typed.empty()) type_in(dialog.window, c.typed);  // the default text is selected: typing replaces it
    press_in(dialog.window, c.keys);
    EXPECT_EQ(page_answer(), c.answer);
    // All cases share one window, so the old dialog has to be gone before the next
    // wait_for_dialog, which could otherwise pick it up again.
    EXPECT_TRUE(client.wait_until([&] { return no_dialog_over(client, kWindow); }));
  }
}

TEST_F(Dialogs, LeavingAPageThatAsksFirstAsksInPortuguese) {
  Operator op(client);
  // Without this flag the click would leave the page at once and no dialog would come.
  client.js(kWindow, "window.proteger = true");
  op.click("#sair");
  const DialogView dialog = wait_for_dialog(client, kWindow);
  ASSERT_NE(dialog.window, nullptr);
  EXPECT_EQ(dialog.title, kProduct);
  EXPECT_EQ(dialog.texts,
            (std::vector<std::string>{"Sair desta página?", "As alterações que você fez podem não ser salvas."}));
  EXPECT_EQ(dialog.buttons, (std::vector<std::string>{"Cancelar", "Sair da página"}));
  press_in(dialog.window, "Escape");
  EXPECT_TRUE(client.wait_until([&] { return no_dialog_over(client, kWindow); }));
  EXPECT_EQ(client.js(kWindow, "return document.title"), "Tela") << "Escape stays on the page";

  // The page was not reloaded, so the flag is still set and the second click asks again.
  op.click("#sair");
  const DialogView again = wait_for_dialog(client, kWindow);
  ASSERT_NE(again.window, nullptr);
  press_in(again.window, "Return");
  EXPECT_TRUE(client.wait_for_page(kWindow, server.base() + "/outra"));
}

class Logins : public Dialogs {
 protected:
  std::string asks() const {
    return "O servidor 127.0.0.1:" + std::to_string(server.port()) + " pede usuário e senha.";
  }
  // Relies on the dialog opening with the keyboard in the user field: Tab moves to the password
  // and Return submits. An empty user types nothing there and leaves the field's text as it is.
  void log_in(const DialogView& dialog, const std::string& user, const std::string& password) {
    type_in(dialog.window, user);
    press_in(dialog.window, "Tab");
    type_in(dialog.window, password);
    press_in(dialog.window, "Return");
  }
};

TEST_F(Logins, TheRightLoginReachesTheServerAndAWrongOneSaysSo) {
  // Started without waiting for the page, because the load cannot finish until the login dialog is
  // answered.
  webkit_web_view_load_uri(client.view(kWindow), (server.base() + "/protegido").c_str());
  const DialogView first = wait_for_dialog(client, kWindow);
  ASSERT_NE(first.window, nullptr);
  EXPECT_EQ(first.title, kProduct);
  EXPECT_EQ(first.texts, (std::vector<std::string>{asks(), "Usuário", "Senha"}));
  EXPECT_EQ(first.buttons, (std::vector<std::string>{"Cancelar", "Entrar"}));
  EXPECT_EQ(first.fields, (std::vector<std::string>{"", ""}));
  log_in(first, "operador", "errada");

  DialogView retry;
  // The first dialog may still be up when polling starts. Its second text is "Usuário", while the
  // retry has the error message there, so that text tells them apart; the size check guards the
  // index.
  ASSERT_TRUE(client.wait_until([&] {
    retry = wait_for_dialog(client, kWindow, 1s);
    return retry.window && retry.texts.size() > 1 && retry.texts[1] == "Usuário ou senha incorretos";
  }));
  EXPECT_EQ(retry.texts, (std::vector<std::string>{asks(), "Usuário ou senha incorretos", "Usuário", "Senha"}));
  log_in(retry, "", "certa");  // the user name is kept; the password is typed again

  EXPECT_TRUE(client.wait_until([&] { return client.title(kWindow) == "Área protegida"; })) << client.title(kWindow);
  std::vector<std::string> sent;
  for (const HttpRequest& request : server.requests()) {
    if (request.path == "/protegido") sent.push_back(request.header("Authorization"));
  }
  // Three requests are expected: one without credentials, which draws the challenge, then the
  // wrong login and the right one, each sent once.
  EXPECT_EQ(sent, (std::vector<std::string>{"", basic("operador", "errada"), basic("operador", "certa")}));
}

// Declining the login is not a load failure: the body of the 401 response is shown, recognised
// here by its title.
TEST_F(Logins, CancellingShowsTheServersAnswer) {
  webkit_web_view_load_uri(client.view(kWindow), (server.base() + "/protegido").c_str());
  const DialogView dialog = wait_for_dialog(client, kWindow);
  ASSERT_NE(dialog.window, nullptr);
  press_in(dialog.window, "Escape");
  EXPECT_TRUE(client.wait_until([&] { return client.title(kWindow) == "Sem acesso"; })) << client.title(kWindow);
  EXPECT_TRUE(no_dialog_over(client, kWindow));
}

}  // namespace
}  // namespace vexo::test::duties
