/*
 * Builds the HTML the benchmark loads and serves it through Site. The constructor assembles the
 * pages for its kind once and hands copies to the request handlers, so answering a request reads
 * no file. The server kind also notes when its root page is asked for, on the HTTP server's
 * threads, and root_requested_after looks those times up under the same mutex. The look functions
 * give the title and colour by which a painted page is recognised, so they have to agree with the
 * HTML built here.
 */
#include "bench/pages.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vexo::bench {
namespace {

using test::HttpRequest;
using test::HttpResponse;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The client answers its start page's "produto" command from the host; a browser has no host, so
// the same file gets a stand-in that answers it the same way (and does the same work after it).
std::string start_page_for_peers() {
  // The script goes in just before the first </head>, so window.vexoDesktop exists by the time
  // scripts in the body run. The role is pasted unescaped into a JavaScript string and must hold
  // no quote or backslash.
  std::string html = read_file(std::filesystem::path(VEXO_BENCH_START_PAGE_DIR) / "index.html");
  const std::string stand_in = std::string("<script>window.vexoDesktop = {invoke: (command) => command === \"produto\" ? "
                                           "Promise.resolve(\"") +
                               VEXO_BENCH_ROLE + "\") : Promise.reject(\"indisponível\")};</script>\n";
  const auto head_end = html.find("</head>");
  if (head_end == std::string::npos) throw std::runtime_error("the start page has no </head>");
  html.insert(head_end, stand_in);
  return html;
}

// The role lands in the JSON as is: a role of abc gives {"papel":"abc"}, so it needs to be free of
// characters that JSON escapes.
HttpResponse role_answer(const HttpRequest&) {
  return {.content_type = "application/json", .body = std::string(R"({"papel":")") + VEXO_BENCH_ROLE + "\"}"};
}

// The full height on html and body makes the colour fill the window even though the text is short.
// Colour and title are what server_page_look reports.
std::string server_page() {
  return "<!DOCTYPE html><html lang=\"pt-BR\"><head><meta charset=\"utf-8\"><title>Servidor de teste</title>"
         "<style>html, body { margin: 0; height: 100%; background: " +
         kServerPageColour.hex() +
         "; color: #fff; font: 20px sans-serif; } main { padding: 48px; }</style></head>"
         "<body><main><h1>Gravações</h1><p>Servidor de teste do benchmark.</p></main></body></html>";
}

// A secondary window with something to hold: a table like the operator pages have.
std::string panel_page() {
  std::string rows;
  for (int row = 1; row <= 200; ++row) {
    // Row 10, for example, reads "Clipe 10", 00:00:15, "Canal 3": 10 % 10 is 0, and 10 % 4 + 1 is
    // 3.
    rows += "<tr><td>Clipe " + std::to_string(row) + "</td><td>00:0" + std::to_string(row % 10) +
            ":15</td><td>Canal " + std::to_string(row % 4 + 1) + "</td></tr>";
  }
  // The cycles script waits for exactly this title, "Painel", before it counts a window as loaded;
  // with another title each wait would run through its 1000 tries of 10 ms.
  return "<!DOCTYPE html><html lang=\"pt-BR\"><head><meta charset=\"utf-8\"><title>Painel</title>"
         "<style>body { margin: 0; background: #5b3a8c; color: #fff; font: 14px sans-serif; }"
         "td { padding: 2px 12px; border-bottom: 1px solid #7a5aa8; }</style></head>"
         "<body><table>" +
         rows + "</table></body></html>";
}

// Opens and closes one secondary window `cycles` times, then holds five open at once and closes
// them. It pauses (and says so in its title) after the first, the tenth and the last cycle.
std::string cycles_page(int cycles) {
  // The titles are the page's only signal to the outside and must match the constants in pages.h.
  // A new window may first report a complete blank document, hence the check of its title as well.
  // "pausa 0" gives a reading before any window was opened. With 50 cycles the later pauses come
  // after 1, 10 and 50; with 10, the tenth is also the last and pauses once.
  std::string script = R"js(
const esperar = (ms) => new Promise((pronto) => setTimeout(pronto, ms));
async function carregada(janela) {
  for (let i = 0; i < 1000; i++) {
    try { if (janela.document.readyState === "complete" && janela.document.title === "Painel") return; } catch (e) {}
    await esperar(10);
  }
}
async function fechada(janela) {
  janela.close();
  for (let i = 0; i < 1000 && !janela.closed; i++) await esperar(10);
}
async function pausa(titulo, ms = PAUSA) { document.title = titulo; await esperar(ms); }
async function ciclo(n) {
  const janela = window.open("/painel/" + n, "_blank");
  await carregada(janela);
  await esperar(150);
  await fechada(janela);
  await esperar(100);
}
(async () => {
  await esperar(500);
  await pausa("pausa 0");
  for (let n = 1; n <= CICLOS; n++) {
    document.title = "ciclo " + n;
    await ciclo(n);
    if (n === 1 || n === 10 || n === CICLOS) await pausa("pausa " + n);
  }
  const janelas = [];
  for (let n = 1; n <= 5; n++) janelas.push(window.open("/cinco/" + n, "_blank"));
  for (const janela of janelas) await carregada(janela);
  await pausa("cinco abertas");
  for (const janela of janelas) await fechada(janela);
  await pausa("cinco fechadas");
  await pausa("repouso", REPOUSO);
  document.title = "fim";
})();
)js";
  // The script's three constants are declared right in front of it. For 50 cycles that is CICLOS =
  // 50, PAUSA = 4000, REPOUSO = 17000, the last two in milliseconds.
  return "<!DOCTYPE html><html lang=\"pt-BR\"><head><meta charset=\"utf-8\"><title>Ciclos</title>"
         "<style>html, body { margin: 0; height: 100%; background: " +
         kServerPageColour.hex() + "; }</style></head><body><script>const CICLOS = " + std::to_string(cycles) +
         ", PAUSA = " + std::to_string(kPauseMs) + ", REPOUSO = " + std::to_string(kRestMs) + ";" + script + "</script></body></html>";
}

}  // namespace

// `cycles` matters to the cycles kind alone. Handlers outlive this constructor, so they capture
// the page texts by value; the one that captures `this` relies on the Site staying at its address,
// which the mutex member ensures by making it immovable.
Site::Site(Kind kind, int cycles) {
  server_.route("/api/papel", role_answer);
  switch (kind) {
    case Kind::start_page: {
      const std::string html = start_page_for_peers();
      server_.route("/inicio/index.html", [html](const HttpRequest&) { return HttpResponse{.body = html}; });
      const std::filesystem::path logos = std::filesystem::path(VEXO_BENCH_START_PAGE_DIR) / "marcas";
      // The URLs mirror the folder on disk, so a relative marcas/ link in index.html resolves.
      // Each entry is sent as image/png whatever its name.
      for (const auto& entry : std::filesystem::directory_iterator(logos)) {
        const std::string png = read_file(entry.path());
        server_.route("/inicio/marcas/" + entry.path().filename().string(),
                      [png](const HttpRequest&) { return HttpResponse{.content_type = "image/png", .body = png}; });
      }
      break;
    }
    case Kind::server: {
      const std::string html = server_page();
      server_.route("/", [this, html](const HttpRequest&) {
        // Noted before the answer is built, so the time is that of the request and not of the
        // reply.
        record_root_request();
        return HttpResponse{.body = html};
      });
      break;
    }
    case Kind::cycles: {
      const std::string html = cycles_page(cycles);
      const std::string panel = panel_page();
      server_.route("/", [html](const HttpRequest&) { return HttpResponse{.body = html}; });
      // Matching by prefix lets the script number its windows freely: /painel/37 and /cinco/2 get
      // the same table.
      server_.fallback([panel](const HttpRequest& request) {
        if (request.path.starts_with("/painel/") || request.path.starts_with("/cinco/")) return HttpResponse{.body = panel};
        return HttpResponse{.status = 404, .body = "não encontrado"};
      });
      break;
    }
  }
}

void Site::record_root_request() {
  std::lock_guard lock(mutex_);
  // The clock is read while the lock is held, which keeps the list in time order even when
  // requests arrive together.
  root_requests_.push_back(std::chrono::steady_clock::now());
}

std::optional<std::chrono::steady_clock::time_point> Site::root_requested_after(
    std::chrono::steady_clock::time_point since) const {
  std::lock_guard lock(mutex_);
  // The list is in time order, so the first match is the earliest. One Site serves many starts,
  // and `since` leaves out the requests of earlier ones: with requests at 5, 9 and 14 s and
  // `since` at 8 s, the answer is 9 s.
  for (const auto& at : root_requests_) {
    if (at >= since) return at;
  }
  return std::nullopt;
}

PageLook start_page_look() { return {VEXO_BENCH_PRODUCT_NAME, kStartPageCard}; }
// The title repeats the one written in server_page; change both together.
PageLook server_page_look() { return {"Servidor de teste", kServerPageColour}; }

}  // namespace vexo::bench
