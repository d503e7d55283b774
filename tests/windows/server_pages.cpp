#include "windows/server_pages.h"

namespace vexo::test {

void serve_target_pages(HttpServer& server) {
  server.fallback([](const HttpRequest& request) {
    if (!request.path.starts_with("/alvo/")) return HttpResponse{.status = 404, .body = "não encontrado"};
    const std::string name = request.path.substr(6);
    return HttpResponse{.body = "<!doctype html><title>Alvo " + name +
                                "</title><p>alvo</p><script>sessionStorage.cargas = "
                                "String(Number(sessionStorage.cargas || 0) + 1)</script>"};
  });
}

std::string click_recorder_script() {
  return "<script>"
         "window.cliques = [];"
         "const ouvir = (onde) => (e) => {"
         "  const a = e.target.closest ? e.target.closest('a') : null;"
         "  cliques.push({link: a ? a.id : '', cancelado: e.defaultPrevented, onde: onde, tipo: e.type,"
         "    teclas: ['ctrl', 'shift', 'alt', 'meta'].filter(k => e[k + 'Key']).join('+')});"
         "};"
         "document.addEventListener('click', ouvir('documento'));"
         "document.addEventListener('auxclick', ouvir('documento'));"
         "addEventListener('DOMContentLoaded', () => {"
         "  for (const a of document.querySelectorAll('a')) a.addEventListener('click', ouvir('link'));"
         "});"
         "</script>";
}

}  // namespace vexo::test
