/*
 * Builds the HTML pages of a small demonstration site and hooks them to an HTTP server.
 * install_demo_site() binds paths to handlers; a handler composes a body and wraps it with page(),
 * except the role answer, which is JSON. Clip details come from one constant table, looked up by
 * the id in the query, so requests share no changing state. The window and frame names written
 * into links and buttons tie the pages together and must agree wherever they are repeated.
 */
#include "demo/demo_site.h"

#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace vexo::demo {
namespace {

using test::HttpRequest;
using test::HttpResponse;

// The text fields are views of string literals, so copies of a Clip stay valid for the whole run.
struct Clip {
  int id;
  std::string_view name;
  std::string_view duration;
  std::string_view channel;
  std::string_view recorded_at;
};

// The first entry is the one the recordings page offers as the latest clip. The clips page also
// refers to ids 1 and 2 by number for its preview, so those two must stay in the table.
constexpr std::array kClips{
    Clip{1, "Jornal da Manhã — bloco 1", "00:12:40", "Canal 1 — Estúdio A", "hoje, 07:02"},
    Clip{2, "Entrevista com o prefeito", "00:08:15", "Canal 2 — Link externo", "hoje, 09:30"},
    Clip{3, "Chuva no centro — imagens", "00:03:02", "Canal 3 — Satélite", "hoje, 10:47"},
    Clip{4, "Esporte — gols da rodada", "00:05:58", "Canal 1 — Estúdio A", "ontem, 22:15"},
};

// A small window for monitoring: the page asks for size and position; the client keeps the position.
constexpr std::string_view kMonitorFeatures = "width=400,height=300,left=50,top=60";

// Placed inside each page by page(), so a page needs no second request for its style.
constexpr std::string_view kStyle = R"css(
  body { margin: 0; font-family: sans-serif; background: #16181d; color: #e6e8ec; }
  header { display: flex; gap: 18px; align-items: center; padding: 12px 24px; background: #20242c; }
  header strong { color: #d83c41; margin-right: 12px; }
  a { color: #f07a7e; }
  main { padding: 8px 24px 24px; }
  table { border-collapse: collapse; min-width: 560px; }
  th, td { text-align: left; padding: 6px 14px 6px 0; border-bottom: 1px solid #2c313a; }
  button { background: #d83c41; color: #fff; border: 0; border-radius: 4px; padding: 8px 14px;
           font-weight: bold; cursor: pointer; margin-right: 8px; }
  .gravando { color: #d83c41; font-weight: bold; }
  iframe { border: 1px solid #2c313a; width: 420px; height: 120px; }
)css";

// Title and body are inserted as they are, without escaping, so callers must pass text that is
// already valid HTML.
std::string page(std::string_view title, std::string_view body) {
  std::string html;
  html += "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  html += title;
  html += "</title>\n<style>";
  html += kStyle;
  html += "</style>\n</head>\n<body>\n<header><strong>Vexo Ingest — demonstração</strong>"
          "<a href=\"/\">Gravações</a><a href=\"/clipes\">Clipes</a>"
          "<a href=\"/ajuda\" target=\"_blank\">Ajuda</a></header>\n<main>\n";
  html += body;
  html += "\n</main>\n</body>\n</html>\n";
  return html;
}

// The path lands in a single-quoted script string inside a double-quoted attribute, so it must
// contain neither kind of quote. Each button made here uses the window name 'monitor', so a second
// click, even from another page, reuses the window that is open.
std::string open_monitor_button(std::string_view label, std::string_view monitor_path) {
  std::string html = "<button type=\"button\" onclick=\"window.open('";
  html += monitor_path;
  html += "', 'monitor', '";
  html += kMonitorFeatures;
  html += "')\">";
  html += label;
  html += "</button>";
  return html;
}

// The shared target name makes each clip open in the same detail window instead of adding one per
// click.
std::string clip_link(const Clip& clip) {
  return "<a href=\"/clipe?id=" + std::to_string(clip.id) + "\" target=\"detalhe\">" +
         std::string(clip.name) + "</a>";
}

HttpResponse recordings_page(const HttpRequest&) {
  std::string body = R"html(<h1>Gravações</h1>
<table>
<tr><th>Canal</th><th>Fonte</th><th>Estado</th><th>Tempo</th></tr>
<tr><td>Canal 1</td><td>Estúdio A</td><td class="gravando">● Gravando</td><td>00:12:31</td></tr>
<tr><td>Canal 2</td><td>Link externo</td><td>Parado</td><td>—</td></tr>
<tr><td>Canal 3</td><td>Satélite</td><td class="gravando">● Gravando</td><td>00:03:02</td></tr>
</table>
<p>)html";
  body += open_monitor_button("Abrir monitor", "/monitor?canal=1");
  // Has its own window name and asks for no size or position, unlike the monitor button beside it.
  body += R"html(<button type="button" onclick="window.open('/gravacao/nova', 'nova-gravacao')">Nova gravação</button></p>
<p>Último clipe: )html";
  body += clip_link(kClips.front());
  body += "</p>";
  return {.body = page("Ingest — Gravações", body)};
}

HttpResponse clips_page(const HttpRequest&) {
  std::string body = "<h1>Clipes</h1>\n<table>\n<tr><th>Clipe</th><th>Duração</th><th>Canal</th>"
                     "<th>Gravado</th></tr>\n";
  for (const Clip& clip : kClips) {
    body += "<tr><td>" + clip_link(clip) + "</td><td>" + std::string(clip.duration) + "</td><td>" +
            std::string(clip.channel) + "</td><td>" + std::string(clip.recorded_at) + "</td></tr>\n";
  }
  // The link's target must equal the iframe's name. The frame starts with clip 1, and the link
  // loads clip 2 into it; with differing names the browser would open a new window.
  body += R"html(</table>
<h2>Prévia</h2>
<p><a href="/previa?id=2" target="previa">Mostrar a prévia da entrevista</a></p>
<iframe name="previa" src="/previa?id=1" title="Prévia"></iframe>)html";
  return {.body = page("Ingest — Clipes", body)};
}

// Accepts a query that is exactly "id=" and a decimal number. "id=2" gives 2, while "id=",
// "id=2&x=1", "x=1&id=2" and a number too large for int give nothing.
std::optional<int> query_id(std::string_view query) {
  constexpr std::string_view key = "id=";
  if (!query.starts_with(key)) return std::nullopt;
  query.remove_prefix(key.size());
  int id = 0;
  const auto [end, error] = std::from_chars(query.data(), query.data() + query.size(), id);
  if (error != std::errc{} || end != query.data() + query.size()) return std::nullopt;
  return id;
}

// An empty optional never equals an int, so a missing or malformed id falls through to nullptr
// just as an unknown one does. The pointer refers to the constant table and needs no release.
const Clip* find_clip(const HttpRequest& request) {
  const std::optional<int> id = query_id(request.query);
  for (const Clip& clip : kClips) {
    if (id == clip.id) return &clip;
  }
  return nullptr;
}

// Serves both as the server's fallback and as the answer of clip_page() and preview_page() for an
// id without a clip, so these cases look the same to the client.
HttpResponse not_found(const HttpRequest&) {
  return {.status = 404,
          .body = page("Ingest — Página não encontrada",
                       "<h1>Página não encontrada</h1>\n<p><a href=\"/\">Voltar às gravações</a></p>")};
}

HttpResponse clip_page(const HttpRequest& request) {
  const Clip* clip = find_clip(request);
  if (clip == nullptr) return not_found(request);
  std::string body = "<h1>" + std::string(clip->name) + "</h1>\n<table>\n";
  body += "<tr><th>Duração</th><td>" + std::string(clip->duration) + "</td></tr>\n";
  body += "<tr><th>Canal</th><td>" + std::string(clip->channel) + "</td></tr>\n";
  body += "<tr><th>Gravado</th><td>" + std::string(clip->recorded_at) + "</td></tr>\n";
  body += "<tr><th>Formato</th><td>XDCAM HD 422, 1080i 59,94</td></tr>\n</table>\n<p>";
  // The clip's id goes along in the query, but the button still targets the one monitor window.
  body += open_monitor_button("Ver no monitor", "/monitor?clipe=" + std::to_string(clip->id));
  body += "</p>";
  return {.body = page("Ingest — Clipe: " + std::string(clip->name), body)};
}

// Meant for the frame on the clips page, though it is a complete document and can be opened
// directly.
HttpResponse preview_page(const HttpRequest& request) {
  const Clip* clip = find_clip(request);
  if (clip == nullptr) return not_found(request);
  const std::string body = "<p class=\"gravando\">▶ " + std::string(clip->name) + " (" +
                           std::string(clip->duration) + ")</p>";
  return {.body = page("Ingest — Prévia", body)};
}

// Ignores the query, so "/monitor?canal=1" and "/monitor?clipe=3" show the same page.
HttpResponse monitor_page(const HttpRequest&) {
  return {.body = page("Ingest — Monitor",
                       "<h1 class=\"gravando\">● AO VIVO</h1>\n<p>Canal 1 — Estúdio A</p>")};
}

// The submit handler cancels the browser's own submission and writes a notice into the element
// with id "aviso", so nothing reaches the server and the window stays on this page.
HttpResponse new_recording_page(const HttpRequest&) {
  return {.body = page("Ingest — Nova gravação", R"html(<h1>Nova gravação</h1>
<form onsubmit="event.preventDefault(); document.getElementById('aviso').textContent = 'Gravação agendada (demonstração).';">
<p><label>Canal <select name="canal"><option>Canal 1</option><option>Canal 2</option><option>Canal 3</option></select></label></p>
<p><label>Nome do clipe <input name="nome" placeholder="Exemplo: Jornal da Noite"></label></p>
<p><button type="submit">GRAVAR</button></p>
</form>
<p id="aviso"></p>)html")};
}

// The list describes the window names and targets used by the other pages, so it has to change
// along with them.
HttpResponse help_page(const HttpRequest&) {
  return {.body = page("Ingest — Ajuda", R"html(<h1>Ajuda</h1>
<p>Este é um servidor de demonstração do Vexo Ingest. Nele:</p>
<ul>
<li>os nomes dos clipes abrem o detalhe numa janela chamada “detalhe”, sempre a mesma;</li>
<li>“Abrir monitor” abre uma janela pequena, pedida com posição e tamanho;</li>
<li>“Nova gravação” abre uma janela com outro nome;</li>
<li>esta ajuda abre numa janela nova (link com target="_blank");</li>
<li>o link da prévia aponta para um quadro da página.</li>
</ul>)html")};
}

// The JSON is joined by hand, giving {"papel":"ingest"}, so the role must not contain characters
// that JSON would need escaped.
HttpResponse role_answer(const HttpRequest&) {
  return {.content_type = "application/json", .body = std::string("{\"papel\":\"") + kDemoRole + "\"}"};
}

}  // namespace

// The handlers are plain functions over constant data, so the site can be installed on more than
// one server.
void install_demo_site(test::HttpServer& server) {
  server.route("/api/papel", role_answer);
  server.route("/", recordings_page);
  server.route("/clipes", clips_page);
  server.route("/clipe", clip_page);
  server.route("/previa", preview_page);
  server.route("/monitor", monitor_page);
  server.route("/gravacao/nova", new_recording_page);
  server.route("/ajuda", help_page);
  server.fallback(not_found);
}

}  // namespace vexo::demo
