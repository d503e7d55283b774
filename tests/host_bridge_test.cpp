// The command bridge: what the start page can ask of the host, and what remote pages can never reach.
#include <gtest/gtest.h>

#include "support/desktop/client.h"
#include "gtk/gobject.h"
#include "support/net/http_server.h"

namespace vexo::test {
namespace {

using nlohmann::json;

constexpr char kStartPage[] = "vexo://localhost/index.html";

HttpResponse page(std::string body) {
  HttpResponse response;
  response.body = std::move(body);
  return response;
}

// The body carries "versao" as well as "papel", so the tests that probe this route also show that
// the extra key is left out of what the command resolves with.
HttpResponse role_answer(const HttpRequest&) {
  HttpResponse response;
  response.content_type = "application/json";
  response.body = R"({"papel":"ingest","versao":"3.2"})";
  return response;
}

// The expected text is compared whole, so a change of wording, accents or quotes in the host fails
// these tests. Both ways of calling, through the bridge and straight to the host, expect this same
// text.
std::string denied(const std::string& command) {
  return "Acesso negado: esta página não pode usar o comando \"" + command + "\".";
}

// ASSERT_TRUE needs a void function and, when it fails, returns only from here: the calling test
// is marked as failed but still runs its next lines.
void show(Client& client, const std::string& url) {
  webkit_web_view_load_uri(client.view("principal"), url.c_str());
  ASSERT_TRUE(client.wait_for_page("principal", url)) << client.uri("principal");
}

TEST(StartPageCommands, ProdutoResolvesWithTheBuildRole) {
  Client client;
  EXPECT_EQ(client.invoke("principal", "produto"), (json{{"ok", true}, {"value", "ingest"}}));
  // Arguments the command doesn't know are ignored rather than refused.
  EXPECT_EQ(client.invoke("principal", "produto", {{"qualquer", 1}}), (json{{"ok", true}, {"value", "ingest"}}));
}

TEST(StartPageCommands, UnknownNamesRejectWithAPlainTextNamingThem) {
  Client client;
  // Names are matched exactly: a capital letter or a trailing space makes another name, and the
  // error repeats the name as it was sent, space included.
  for (const std::string name : {"Produto", "produto ", "abrir_janela"}) {
    EXPECT_EQ(client.invoke("principal", name),
              (json{{"ok", false}, {"error", "Comando desconhecido: \"" + name + "\"."}, {"type", "string"}}));
  }
}

TEST(StartPageCommands, TestarServidorResolvesWithTheProbeResult) {
  HttpServer server;
  server.route("/api/papel", role_answer);
  Client client;
  // The keys are returned next to the object because comparing two json objects says nothing about
  // key order. The address is sent with a trailing "/", and the result must hold the base without
  // it.
  const json answer = client.js("principal",
                                "const r = await window.vexoDesktop.invoke('testar_servidor', {endereco: '" +
                                    server.base() + "/'}); return [Object.keys(r), r];");
  // The expected value is an array of two items: the list of keys, then the object. The json
  // initializer makes an object only of items that are all pairs starting with a string, and the
  // second item here is itself an object.
  EXPECT_EQ(answer, (json{{"base", "papel"}, {{"base", server.base()}, {"papel", "ingest"}}}));
  EXPECT_EQ(server.count("/api/papel"), 1u);
}

TEST(StartPageCommands, TestarServidorRejectsWithTheHostTexts) {
  HttpServer server;
  server.route("/api/papel", [](const HttpRequest&) { return page("<html>não sou um servidor</html>"); });
  Client client;
  // Three kinds of failure share one form of rejection, a plain string: a server that answers with
  // something other than a role, an argument of the wrong type, and an address with nothing in it.
  EXPECT_EQ(client.invoke("principal", "testar_servidor", {{"endereco", server.base()}}),
            (json{{"ok", false}, {"error", "Isso não é um servidor Vexo."}, {"type", "string"}}));
  EXPECT_EQ(client.invoke("principal", "testar_servidor", {{"endereco", 42}}),
            (json{{"ok", false},
                  {"error", "O comando \"testar_servidor\" precisa do argumento \"endereco\" com um texto."},
                  {"type", "string"}}));
  EXPECT_EQ(client.invoke("principal", "testar_servidor", {{"endereco", ""}}),
            (json{{"ok", false}, {"error", "Endereço inválido: falta o nome ou o IP do servidor."}, {"type", "string"}}));
}

TEST(StartPageCommands, AStalledProbeLeavesTheWindowResponsive) {
  HttpServer server;
  // The handler holds the request without answering it. It has to watch stopping(), or it would
  // still be looping when the server shuts down.
  server.route_raw("/api/papel", [&](int, const HttpRequest&) {
    while (!server.stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  Client client;
  // The promise is kept in the page instead of being returned, so this call ends while the probe
  // is still running. Both outcomes become a string, so sondaFim changes from null to text whether
  // the probe resolves or rejects.
  client.js("principal", "window.sonda = window.vexoDesktop.invoke('testar_servidor', {endereco: '" + server.base() +
                             "'}).then(() => 'resolveu', e => String(e)); window.sondaFim = null;"
                             " window.sonda.then(v => window.sondaFim = v);");
  // The probe must have reached the server before the clock starts; otherwise the next call could
  // be answered before anything was stalled.
  ASSERT_TRUE(server.wait_for("/api/papel", 1, std::chrono::seconds(5)));
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(client.invoke("principal", "produto"), (json{{"ok", true}, {"value", "ingest"}}));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  EXPECT_EQ(client.js("principal", "return window.sondaFim"), nullptr);  // still waiting
  EXPECT_TRUE(client.wait_until([&] { return client.js("principal", "return window.sondaFim") != nullptr; }, 10s));
}

// Two servers keep the evidence apart: remote serves the pages under test and receives their
// reports of success at /aceito, while probe_target is contacted only if the host runs a probe.
class RemotePage : public testing::Test {
 protected:
  RemotePage() {
    probe_target.route("/api/papel", role_answer);
    remote.route("/aceito", [](const HttpRequest&) { return page("ok"); });
  }
  std::string remote_url(const std::string& path) const { return remote.base() + path; }

  HttpServer probe_target;  // any call that got through would probe this server
  HttpServer remote;
};

TEST_F(RemotePage, CallsAreRejectedWithTheAccessDeniedText) {
  remote.route("/tela", [](const HttpRequest&) { return page("<title>Tela</title>"); });
  Client client;
  show(client, remote_url("/tela"));
  EXPECT_EQ(client.invoke("principal", "produto"), (json{{"ok", false}, {"error", denied("produto")}, {"type", "string"}}));
  EXPECT_EQ(client.invoke("principal", "testar_servidor", {{"endereco", probe_target.base()}}),
            (json{{"ok", false}, {"error", denied("testar_servidor")}, {"type", "string"}}));
  // The rejection alone would not show that the host did nothing: it could have probed first and
  // refused afterwards.
  EXPECT_EQ(probe_target.count("/api/papel"), 0u);
}

TEST_F(RemotePage, FindsNoMessageHandlerInItsOwnWorld) {
  remote.route("/tela", [](const HttpRequest&) { return page("<title>Tela</title>"); });
  Client client;
  // Even the start page, which may use the commands, sees no handler here. The handler is reached
  // from the script world "vexo-ponte", as post_from_the_bridge_world does.
  EXPECT_EQ(client.js("principal", "return typeof (window.webkit && window.webkit.messageHandlers.vexo)"), "undefined");
  show(client, remote_url("/tela"));
  EXPECT_EQ(client.js("principal", "return typeof (window.webkit && window.webkit.messageHandlers.vexo)"), "undefined");
}

// A remote page that keeps calling (in a loop, with forged bridge events, and from pagehide) while
// the window goes back to the start page, where calls are allowed: none of its calls gets through.
TEST_F(RemotePage, GetsNoCallThroughWhileTheWindowReturnsToTheStartPage) {
  // The dumped JSON is also a valid JavaScript object literal, so it is pasted into the script
  // unquoted.
  const std::string target = json{{"endereco", probe_target.base()}}.dump();
  remote.route("/hostil", [&](const HttpRequest&) {
    // Each tentar() makes four attempts: two bridge calls, one forged event and one direct post.
    // Each attempt that can throw has its own try, so a missing handler doesn't stop the loop. The
    // keepalive flag lets a report to /aceito outlive the page that sent it.
    return page("<title>Hostil</title><script>\n"
                "const alvo = " + target + ";\n"
                "let tentativas = 0, forjado = 1e9;\n"
                "function aceito() { fetch('/aceito', {keepalive: true}); }\n"
                "function tentar() {\n"
                "  tentativas++;\n"
                "  try { window.vexoDesktop.invoke('testar_servidor', alvo).then(aceito, () => {}); } catch (e) {}\n"
                "  try { window.vexoDesktop.invoke('produto').then(aceito, () => {}); } catch (e) {}\n"
                "  window.dispatchEvent(new CustomEvent('vexo-pedido', {detail: JSON.stringify(\n"
                "      {id: forjado++, cmd: 'testar_servidor', args: alvo})}));\n"
                "  try { window.webkit.messageHandlers.vexo.postMessage('{}'); } catch (e) {}\n"
                "}\n"
                "setInterval(() => { for (let i = 0; i < 20; i++) tentar(); }, 1);\n"
                "addEventListener('pagehide', () => { for (let i = 0; i < 500; i++) tentar(); });\n"
                "addEventListener('beforeunload', () => { for (let i = 0; i < 500; i++) tentar(); });\n"
                "</script>");
  });
  Client client;
  show(client, remote_url("/hostil"));
  // The timer adds 20 rounds a tick, so passing 2000 takes 101 ticks (2020 rounds). By then the
  // loop is well under way when the navigation starts.
  ASSERT_TRUE(client.wait_until([&] { return client.js("principal", "return tentativas").get<int>() > 2000; }));
  webkit_web_view_load_uri(client.view("principal"), kStartPage);
  ASSERT_TRUE(client.wait_for_page("principal", kStartPage));
  // The old page's last calls are still in flight here; give them time to arrive before counting.
  client.pump(1500ms);
  EXPECT_EQ(client.invoke("principal", "produto")["ok"], true);  // the start page itself is served
  // The two counts cover different calls. A probe shows here even when it came from a forged event
  // whose answer the page can't see; an accepted "produto" touches no server and shows only
  // through /aceito.
  EXPECT_EQ(probe_target.count("/api/papel"), 0u);
  EXPECT_EQ(remote.count("/aceito"), 0u);
}

// What the bridge's own world answers when it posts straight to the host, skipping its origin test,
// as a compromised web process could.
json post_from_the_bridge_world(Client& client, const json& request) {
  struct Outcome {
    bool done = false;
    std::string text;
  };
  // Shared with the callback, so that an answer arriving after the wait below has given up still
  // writes to live memory.
  auto outcome = std::make_shared<Outcome>();
  // Dumped twice: the inner dump makes the request text, the outer one turns that text into a
  // quoted and escaped JavaScript string. The host thus receives {"cmd":"produto"} as a string,
  // not as an object.
  const std::string body =
      "return await window.webkit.messageHandlers.vexo.postMessage(" + json(request.dump()).dump() + ");";
  webkit_web_view_call_async_javascript_function(
      client.view("principal"), body.c_str(), -1, nullptr, "vexo-ponte", nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        // Takes over the heap copy of the shared pointer passed as user data, freeing it on return
        // whether or not the script succeeded.
        std::unique_ptr<std::shared_ptr<Outcome>> owner(static_cast<std::shared_ptr<Outcome>*>(data));
        GError* error = nullptr;
        // On failure the value is null and the error is set. The outcome is still marked done,
        // with its text left empty, so the wait ends at once.
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
        (*owner)->done = true;
        if (value) {
          GCharPtr text(jsc_value_to_string(value));
          (*owner)->text = text.get();
          g_object_unref(value);
        }
        if (error) g_error_free(error);
      },
      new std::shared_ptr<Outcome>(outcome));
  EXPECT_TRUE(client.wait_until([&] { return outcome->done; }));
  // With exceptions off, empty or malformed text gives a discarded value, which fails the caller's
  // comparison instead of throwing.
  return json::parse(outcome->text, nullptr, false);
}

TEST_F(RemotePage, TheHostRefusesCallsThatSkipTheWorldsOriginTest) {
  remote.route("/tela", [](const HttpRequest&) { return page("<title>Tela</title>"); });
  Client client;
  show(client, remote_url("/tela"));
  // These are the host's raw replies, with "erro" and "valor"; callers of the bridge see a
  // rejected or resolved promise instead.
  EXPECT_EQ(post_from_the_bridge_world(client, {{"cmd", "testar_servidor"}, {"args", {{"endereco", probe_target.base()}}}}),
            (json{{"ok", false}, {"erro", denied("testar_servidor")}}));
  EXPECT_EQ(post_from_the_bridge_world(client, {{"cmd", "guardar_servidores"}, {"args", {{"servidores", "[]"}}}}),
            (json{{"ok", false}, {"erro", denied("guardar_servidores")}}));
  EXPECT_EQ(probe_target.count("/api/papel"), 0u);

  // The same post from the start page is answered: the refusal is about the page, not the post.
  show(client, kStartPage);
  EXPECT_EQ(post_from_the_bridge_world(client, {{"cmd", "produto"}}), (json{{"ok", true}, {"valor", "ingest"}}));
}

TEST_F(RemotePage, CannotReadFrameOrShowTheLocalOrigin) {
  remote.route("/tela", [](const HttpRequest&) { return page("<title>Tela</title><body></body>"); });
  remote.route("/depois", [](const HttpRequest&) { return page("<title>Depois</title>"); });
  Client client;
  show(client, remote_url("/tela"));

  EXPECT_EQ(client.js("principal",
                      "try { await fetch('vexo://localhost/index.html'); return 'lido'; }"
                      " catch (e) { return 'bloqueado'; }"),
            "bloqueado");
  // Setting the handlers after src is fine, because load and error events are delivered in a later
  // task.
  EXPECT_EQ(client.js("principal",
                      "const img = new Image(); img.src = 'vexo://localhost/marcas/logo-ingest.png';"
                      " document.body.append(img);"
                      " return await new Promise(r => { img.onload = () => r('carregou'); img.onerror = () => r('bloqueado'); });"),
            "bloqueado");
  // A frame whose load is refused is left without a document of its own.
  const std::string frame_check =
      "const f = document.createElement('iframe'); f.src = SRC; document.body.append(f);"
      " await new Promise(r => { f.onload = r; setTimeout(r, 1500); });"
      " const w = f.contentWindow; if (!w) return 'bloqueado';"
      " try { return w.location.href === 'about:blank' ? 'bloqueado' : 'carregou'; } catch (e) { return 'carregou'; }";
  // SRC is replaced by a quoted literal. The script waits for the load event or 1.5 s, then reads
  // the frame's address: a readable about:blank means nothing was loaded, while an address that
  // throws belongs to a page of another origin, which did load.
  auto framing = [&](const std::string& src) {
    std::string body = frame_check;
    body.replace(body.find("SRC"), 3, json(src).dump());
    return client.js("principal", body);
  };
  // Without this control, a check that reported every frame as blocked would pass too.
  HttpServer other_origin;
  other_origin.route("/quadro", [](const HttpRequest&) { return page("<title>Quadro</title>"); });
  EXPECT_EQ(framing(other_origin.base() + "/quadro"), "carregou");  // the check tells a framed page apart
  EXPECT_EQ(framing("vexo://localhost/index.html"), "bloqueado");

  // If the first navigation is refused, the page lives on and its timer moves it to /depois. If it
  // went through, the page and its timer would be gone.
  client.js("principal",
            "location.href = 'vexo://localhost/index.html';"
            " setTimeout(() => location.href = '/depois', 500);");
  // Waiting for either ending lets a navigation that got through fail the comparison below without
  // using up the whole wait.
  EXPECT_TRUE(client.wait_until([&] {
    return client.uri("principal").starts_with(remote_url("/depois")) || client.uri("principal").starts_with("vexo:");
  }));
  EXPECT_EQ(client.uri("principal"), remote_url("/depois"));
}

}  // namespace
}  // namespace vexo::test
