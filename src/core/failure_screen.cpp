/*
 * Builds the failure document as one string by filling a page template. failure_screen_html makes
 * the optional fragments (logo, countdown, second button) with the same fill(), each as Markup,
 * and passes them along with plain strings to the page template. The type of a slot's value
 * decides its treatment: a std::string is escaped, Markup goes in unchanged. An unwanted fragment
 * is passed as empty Markup, not left out, because fill() throws for a slot without a value.
 * server_name supplies the short name used in the sentence, while the full address stands below
 * the card.
 */
#include "core/failure_screen.h"

#include <glib.h>

#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <variant>

#include "core/palette.h"
#include "core/parsed_uri.h"

namespace vexo {
namespace {

// Markup made only by fill() from the fixed templates below, so it may be inserted as it is.
struct Markup {
  std::string text;
};
// A value for one "{{name}}" of a template: plain text is always escaped.
struct Slot {
  // A view, not a copy: the names passed here are string literals, so they outlive the fill()
  // call.
  std::string_view name;
  std::variant<std::string, Markup> value;
};

// Both quote characters are replaced because values also land inside quoted attributes such as alt
// and href. Each input character is looked at once, so an ampersand that comes from a replacement
// is not escaped again. Bytes of multi-byte UTF-8 characters pass through unchanged.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// One pass over the template: inserted values are never read again as template text.
Markup fill(std::string_view tpl, std::initializer_list<Slot> slots) {
  Markup out;
  // Start of the template text not yet copied. In "a{{x}}b", open is 1 and close is 4, the name is
  // the one character at 3, and at becomes 6, leaving "b" for the final append.
  std::size_t at = 0;
  while (at < tpl.size()) {
    const std::size_t open = tpl.find("{{", at);
    if (open == std::string_view::npos) break;
    const std::size_t close = tpl.find("}}", open + 2);
    if (close == std::string_view::npos) throw std::logic_error("unclosed template slot");
    out.text.append(tpl.substr(at, open - at));
    const std::string_view name = tpl.substr(open + 2, close - open - 2);
    const Slot* slot = nullptr;
    for (const Slot& candidate : slots) {
      // The search does not stop at a match, so with duplicate names the last one would win. A
      // value whose name the template lacks is ignored.
      if (candidate.name == name) slot = &candidate;
    }
    // Names must match exactly, spaces included. A new slot in a template therefore needs a value
    // in the matching fill() call, or rendering throws.
    if (!slot) throw std::logic_error("template slot without a value: " + std::string(name));
    if (const auto* text = std::get_if<std::string>(&slot->value)) {
      out.text += escaped(*text);
    } else {
      out.text += std::get<Markup>(slot->value).text;
    }
    at = close + 2;
  }
  // Copies what follows the last slot, or the whole template if it has none. When a slot ends the
  // template, at equals its size and substr gives an empty view.
  out.text.append(tpl.substr(at));
  return out;
}

// The start page's look: its palette, card and buttons, with the accent of the build. Nothing is
// loaded from anywhere (the logo comes inside the document) and no script runs in it.
constexpr std::string_view kPage = R"HTML(<!DOCTYPE html>
<html lang="pt-BR">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; img-src data:; base-uri 'none'; form-action 'none'">
<title>{{titulo}}</title>
<style>
:root { --fundo: {{fundo}}; --painel: {{painel}}; --painel-2: {{painel2}}; --borda: {{borda}}; --texto: {{texto}}; --fraco: {{fraco}}; --cor: {{cor}}; }
* { box-sizing: border-box; }
html, body {
  margin: 0;
  height: 100%;
  background: var(--fundo) radial-gradient(circle at 50% 25%, #1e2430, var(--fundo)) no-repeat;
  color: var(--texto);
  font-family: -apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, sans-serif;
}
main { max-width: 720px; margin: 0 auto; padding: 12vh 24px 48px; }
.logo { display: block; height: 72px; margin: 0 auto 28px; }
.cartao {
  background: var(--painel);
  border: 1px solid var(--borda);
  border-top: 4px solid var(--cor);
  border-radius: 14px;
  padding: 28px;
  display: flex;
  flex-direction: column;
  gap: 14px;
  box-shadow: 0 20px 60px rgba(0, 0, 0, 0.45);
}
h1 { margin: 0; font-size: 26px; }
.o-que { margin: 0; font-size: 19px; line-height: 1.4; }
.fazendo { margin: 0; color: var(--fraco); font-size: 16px; line-height: 1.6; }
.espera {
  display: inline-block;
  margin-left: 6px;
  padding: 1px 10px;
  border-radius: 999px;
  background: var(--painel-2);
  border: 1px solid var(--borda);
  color: var(--texto);
  font-weight: 700;
}
.botoes { display: flex; flex-wrap: wrap; gap: 12px; margin-top: 8px; }
.botao {
  display: inline-flex;
  align-items: center;
  height: 52px;
  padding: 0 22px;
  border-radius: 10px;
  font-size: 16px;
  font-weight: 800;
  letter-spacing: 0.4px;
  text-decoration: none;
  color: #fff;
  background: var(--cor);
}
.botao.secundario { background: var(--painel-2); color: var(--texto); border: 1px solid var(--borda); font-weight: 700; }
.botao:focus-visible { outline: 2px solid var(--texto); outline-offset: 2px; }
.endereco { margin: 18px 0 0; text-align: center; color: var(--fraco); font-size: 13px; word-break: break-all; }
</style>
</head>
<body>
<main>
{{logo}}<section class="cartao" id="vexo-falha">
<h1>{{cabecalho}}</h1>
<p class="o-que">{{o_que}}</p>
<p class="fazendo">{{fazendo}}{{espera}}</p>
<div class="botoes"><a class="botao" id="vexo-tentar" href="{{tentar}}">{{rotulo_tentar}}</a>{{outro}}</div>
</section>
<p class="endereco">{{endereco}}</p>
</main>
</body>
</html>
)HTML";

// The closing newline belongs to the fragment, so a page without a logo gets no blank line in its
// place.
constexpr std::string_view kLogo = R"HTML(<img class="logo" src="{{fonte}}" alt="{{produto}}">
)HTML";
// The leading space separates the countdown from the sentence before it and disappears with the
// fragment.
constexpr std::string_view kStatus = R"HTML( <span class="espera" id="{{id}}">{{texto}}</span>)HTML";
constexpr std::string_view kOtherServer =
    R"HTML(<a class="botao secundario" id="vexo-outro" href="{{destino}}">{{rotulo}}</a>)HTML";

std::string png_data_uri(std::span<const unsigned char> png) {
  // GLib allocates the encoded text and the caller must release it with g_free; the pointer does
  // so after the return value has been built. Base64 uses none of the characters that escaped()
  // replaces, so the address reaches the src attribute intact.
  const std::unique_ptr<gchar, decltype(&g_free)> encoded(g_base64_encode(png.data(), png.size()), g_free);
  return std::string("data:image/png;base64,") + encoded.get();
}

Markup logo(const FailureScreen& screen) {
  if (screen.logo.empty()) return {};
  return fill(kLogo, {{"fonte", png_data_uri(screen.logo)}, {"produto", screen.product_name}});
}

Markup status(const FailureScreen& screen) {
  // A kind that does not retry gets no countdown element, so kRetryStatusId is absent from that
  // page.
  if (!retries_by_itself(screen.kind)) return {};
  return fill(kStatus, {{"id", std::string(kRetryStatusId)}, {"texto", retry_countdown_text(screen.retry_in_seconds)}});
}

Markup other_server(const FailureScreen& screen) {
  if (!screen.offers_other_server) return {};
  return fill(kOtherServer, {{"destino", std::string(kChooseServerAddress)}, {"rotulo", std::string(kChooseServerLabel)}});
}

}  // namespace

std::string failure_screen_html(const FailureScreen& screen) {
  // Refers to an entry of a constant table, so it stays valid while the page is built.
  const FailureTexts& texts = failure_texts(screen.kind);
  // Order does not matter here, since fill() looks values up by name. The colours land inside the
  // style element, where HTML does not decode character references, so they must contain none of
  // the characters that escaped() replaces.
  return fill(kPage, {
                         {"titulo", failure_window_title(screen.kind, screen.product_name)},
                         {"fundo", std::string(palette::kBackground)},
                         {"painel", std::string(palette::kPanel)},
                         {"painel2", std::string(palette::kPanelRaised)},
                         {"borda", std::string(palette::kBorder)},
                         {"texto", std::string(palette::kText)},
                         {"fraco", std::string(palette::kFaint)},
                         {"cor", std::string(accent_colour(screen.role))},
                         {"logo", logo(screen)},
                         {"cabecalho", std::string(texts.heading)},
                         {"o_que", describe_failure(screen.kind, server_name(screen.failed_uri))},
                         {"fazendo", std::string(texts.what_we_do)},
                         {"espera", status(screen)},
                         {"tentar", std::string(kRetryNowAddress)},
                         {"rotulo_tentar", std::string(kRetryNowLabel)},
                         {"outro", other_server(screen)},
                         {"endereco", std::string(kAddressLabel) + screen.failed_uri},
                     })
      .text;
}

std::string server_name(std::string_view uri) {
  const auto parsed = ParsedUri::parse(uri);
  // An address that does not parse, or has no host, is still shown to the operator as it is.
  if (!parsed || parsed->host().empty()) return std::string(uri);
  const std::string host(parsed->host());
  // A colon in the host means an IPv6 address. Without brackets, host "::1" with port 9 would read
  // "::1:9"; with them it is "[::1]:9".
  std::string name = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  if (parsed->port() > 0) name += ":" + std::to_string(parsed->port());
  return name;
}

}  // namespace vexo
