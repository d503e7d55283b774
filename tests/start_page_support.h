#pragma once

// What the start-page tests share: servers of the maker's that answer the role query, a gate that
// holds their answers while the test looks at the page, and what the operator sees on the page and
// in its storage. The operator's pointer and keyboard are support/desktop/operator.h.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/desktop/client.h"
#include "support/desktop/operator.h"
#include "support/net/http_server.h"

namespace vexo::test::start_page {

inline constexpr char kStartPage[] = "vexo://localhost/index.html";
inline constexpr char kChooserPage[] = "vexo://localhost/index.html?escolher=1";
inline constexpr char kWindow[] = "principal";

// Holds the answers of a server while the test looks at the page, letting them go one by one or
// all at once. Open until held.
class Gate {
 public:
  void hold();
  void let_one_through();
  void open();
  // Called on the server's thread: waits for a permit, or until the server stops.
  void pass(const HttpServer& server);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<int> permits_;  // none: open
};

// The path at which a RoleServer lets one held role answer go, for a client in a child process,
// which cannot reach the gate in the test's own memory.
inline constexpr char kReleasePath[] = "/teste/soltar";

// A server on 127.0.0.1 that answers the role query with {"papel": <role>} and serves a root page
// whose title names it, so the test can tell which server the window shows.
class RoleServer {
 public:
  explicit RoleServer(nlohmann::json papel, std::string root_title = "Tela do servidor");

  // From now on the role query gets `response`.
  void answer_with(HttpResponse response);

  std::string base() const { return http_.base(); }
  std::string address() const { return "127.0.0.1:" + std::to_string(http_.port()); }
  const std::string& root_title() const { return root_title_; }
  std::size_t probes() const { return http_.count("/api/papel"); }
  std::size_t root_visits() const { return http_.count("/"); }
  std::vector<HttpRequest> requests() const { return http_.requests(); }
  Gate& gate() { return gate_; }

 private:
  std::string root_title_;
  std::mutex mutex_;
  HttpResponse answer_;
  Gate gate_;        // outlives http_, whose handlers wait on it
  HttpServer http_;  // destroyed first: its threads end before the gate and the answer go
};

// Lets one held role answer of `server` go from any process.
void release_one_probe(const RoleServer& server);

// What the operator sees on the start page, as the page lays it out (innerText shows the capitals
// that the style sheet makes).
inline constexpr char kScreenScript[] = R"JS(
  const q = id => document.getElementById(id);
  const shown = el => !!el && el.getClientRects().length > 0;
  return {
    titulo: document.title,
    escolha: shown(q("escolha")),
    conectando: shown(q("conectando")),
    abrindo: q("conectando-nome").innerText,
    botao: q("abrir").innerText,
    botao_ativo: !q("abrir").disabled,
    mensagens: [...q("msg").children].map(e => ({texto: e.innerText, classes: e.className})),
    salvos: shown(q("salvos")),
    linhas: [...q("lista").children].map(r => ({
      nome: r.querySelector("b").innerText, dica: r.title, texto: r.innerText.replace(/\s+/g, " ").trim()})),
  };
)JS";

inline nlohmann::json screen(Client& client) { return client.js(kWindow, kScreenScript); }

// The one message on screen, or "" when there is none.
std::string message(const nlohmann::json& shown);

std::vector<std::string> row_names(const nlohmann::json& shown);

// The start page's two storage entries; the window must show the start page.
struct Stored {
  std::optional<std::string> servidores;
  std::optional<std::string> ultimo;
};
Stored stored(Client& client);

// Writes both entries as given (nullopt removes one), and the host's copy of them; the window must
// show the start page.
void seed(Client& client, const std::optional<std::string>& servidores, const std::optional<std::string>& ultimo);

// A saved-server record as the page writes it: compact, members in order.
std::string record(std::string_view base, std::string_view papel, std::string_view apelido);

std::string list_of(const std::vector<std::string>& records);

// Starts loading `uri` in the main window, for a page that may leave itself at once.
inline void start_loading(Client& client, const std::string& uri) {
  webkit_web_view_load_uri(client.view(kWindow), uri.c_str());
}

// Waits until the start page knows the build's product (its first step after load).
bool product_applied(Client& client);

// Loads a start page that reopens nothing and waits until it is ready for the operator.
void open_chooser(Client& client, const std::string& uri = kChooserPage);

// Waits until the window shows the root page of `server`.
bool shows_root_of(Client& client, const RoleServer& server);

// Waits until the page's screen satisfies `condition`, tolerating a page that is being left.
bool screen_becomes(Client& client, const std::function<bool(const nlohmann::json&)>& condition,
                    std::chrono::milliseconds deadline = std::chrono::seconds(10));

// The operator adds a server: types the nickname and the address and presses Enter.
void add_server(Operator& op, std::string_view nickname, std::string_view address);

}  // namespace vexo::test::start_page
