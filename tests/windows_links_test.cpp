// Links with a target, clicked with the real pointer in a server's page shown by the main window.
#include <gtest/gtest.h>

#include "support/desktop/client.h"
#include "support/desktop/operator.h"
#include "support/net/http_server.h"
#include "windows/server_pages.h"

namespace vexo::test {
namespace {

// A transparent 1x1 GIF, drawn 40x30 inside the first link.
constexpr char kImage[] = "data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";

std::string link_page() {
  return std::string("<!doctype html><title>Links</title>"
                     "<style>a{display:block;margin:2px;padding:6px;font:18px sans-serif}"
                     "iframe{width:400px;height:60px}</style>") +
         click_recorder_script() +
         "<script>addEventListener('click', e => {"
         "  if (e.target.closest('#cancelado')) e.preventDefault(); }, true);</script>"
         "<a id='nome' target='quadro' href='/alvo/nome'><img width='40' height='30' src='" + kImage +
         "'> <span>no quadro</span></a>"
         "<a id='maiusculo' target='_SELF' href='/alvo/maiusculo'>maiúsculo</a>"
         "<a id='outra-janela' target='janela-nova' href='/alvo/outra-janela'>outra janela</a>"
         "<a id='quadro-maiusculo' target='QUADRO' href='/alvo/quadro-maiusculo'>QUADRO</a>"
         "<a id='formulario' target='nome-de-formulario' href='/alvo/formulario'>formulário</a>"
         "<form name='nome-de-formulario'></form>"
         "<a id='vazio' target='' href='/alvo/vazio'>alvo vazio</a>"
         "<a id='blank' target='_blank' href='/alvo/blank'>nova</a>"
         "<a id='self' target='_self' href='/alvo/self'>self</a>"
         "<a id='top' target='_top' href='/alvo/top'>top</a>"
         "<a id='parent' target='_parent' href='/alvo/parent'>parent</a>"
         "<a id='sem-alvo' href='/alvo/sem-alvo'>sem alvo</a>"
         "<a id='sem-href' target='quadro'>sem href</a>"
         "<a id='cancelado' target='quadro' href='/alvo/cancelado'>cancelado</a>"
         "<svg width='200' height='30'><a id='svg' target='quadro' href='/alvo/svg'>"
         "<text x='6' y='22' font-size='18'>svg</text></a></svg>"
         "<iframe name='quadro' src='/quadro'></iframe>";
}

class LinkTargets : public testing::Test {
 protected:
  void SetUp() override {
    serve_target_pages(server);
    server.route("/links", [](const HttpRequest&) { return HttpResponse{.body = link_page()}; });
    server.route("/quadro", [](const HttpRequest&) { return HttpResponse{.body = "<p>quadro</p>"}; });
    webkit_web_view_load_uri(client.view("principal"), page().c_str());
    ASSERT_TRUE(client.wait_for_page("principal", page()));
    ASSERT_TRUE(client.wait_until([&] { return frame_path() == "/quadro"; }));
  }

  std::string page() const { return server.base() + "/links"; }
  std::string frame_path() {
    return client.js("principal", "return document.querySelector('iframe').contentWindow.location.pathname")
        .get<std::string>();
  }
  nlohmann::json clicks() { return client.js("principal", "return cliques"); }
  // Waits until the page's own listeners heard `count` clicks (or aux clicks).
  bool heard(std::size_t count) {
    return client.wait_until([&] { return clicks().size() >= count; }, 5s);
  }

  HttpServer server;
  Client client;
};

enum class Outcome {
  SecondaryWindow,      // the link's address opens in the secondary window for its path
  MainWindowNavigates,  // as in a browser: the page's own window follows the link
  FrameNavigates,       // the engine's own handling: the frame named by the target follows it
  Nothing,
};

struct LinkCase {
  const char* name;
  const char* selector;  // what the pointer clicks
  const char* link;      // id of the link, also the last part of its path under /alvo/
  Outcome outcome;
  bool cancelled;  // the page's own listeners find the click's default action cancelled
  int button = 1;
  const char* modifiers = "";
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

class LinkClick : public LinkTargets, public testing::WithParamInterface<LinkCase> {
 protected:
  // Every request the page made before this one has reached the client once this window is open.
  void settle() {
    client.js("principal", "window.open('/alvo/sentinela')");
    ASSERT_TRUE(client.wait_for_page("jalvo-sentinela", server.base() + "/alvo/sentinela"));
  }
};

TEST_P(LinkClick, GoesWhereTheTargetRulesSay) {
  const LinkCase& c = GetParam();
  const std::string address = server.base() + "/alvo/" + c.link;
  // Xvfb's keyboard has no Meta modifier of its own: that click is made by the page's script.
  if (std::string_view(c.modifiers) == "meta") {
    client.js("principal", std::string("document.querySelector('") + c.selector +
                               "').dispatchEvent(new MouseEvent('click', "
                               "{bubbles: true, cancelable: true, metaKey: true}))");
  } else {
    Operator(client, "principal").click(c.selector, 0, c.button, c.modifiers);
  }

  switch (c.outcome) {
    case Outcome::SecondaryWindow: {
      const std::string label = std::string("jalvo-") + c.link;
      ASSERT_TRUE(client.wait_for_page(label, address)) << "labels: " << testing::PrintToString(client.labels());
      EXPECT_TRUE(client.wait_until([&] { return client.title(label) == std::string("Alvo ") + c.link; }))
          << client.title(label);
      EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(client.window(label))));
      EXPECT_EQ(client.labels(), (std::vector<std::string>{label, "principal"}));
      break;
    }
    case Outcome::MainWindowNavigates:
      ASSERT_TRUE(client.wait_for_page("principal", address)) << client.uri("principal");
      settle();
      EXPECT_EQ(client.labels(), (std::vector<std::string>{"jalvo-sentinela", "principal"}));
      return;  // the link page, with its record of clicks, is gone
    case Outcome::FrameNavigates:
      ASSERT_TRUE(client.wait_until([&] { return frame_path() == std::string("/alvo/") + c.link; }))
          << frame_path();
      settle();
      EXPECT_EQ(client.labels(), (std::vector<std::string>{"jalvo-sentinela", "principal"}));
      break;
    case Outcome::Nothing:
      ASSERT_TRUE(heard(1));
      settle();
      EXPECT_EQ(client.labels(), (std::vector<std::string>{"jalvo-sentinela", "principal"}));
      break;
  }
  EXPECT_EQ(client.uri("principal"), page());
  if (c.outcome != Outcome::FrameNavigates) {
    EXPECT_EQ(frame_path(), "/quadro");
  }

  // The page's own listeners heard the click, on the link and on the document.
  ASSERT_TRUE(heard(c.button == 1 ? 2 : 1));
  const std::string type = c.button == 1 ? "click" : "auxclick";
  const std::string modifiers = c.modifiers;
  for (const nlohmann::json& click : clicks()) {
    EXPECT_EQ(click["link"], c.link) << click;
    EXPECT_EQ(click["cancelado"], c.cancelled) << click;
    EXPECT_EQ(click["tipo"], type) << click;
    EXPECT_EQ(click["teclas"], modifiers) << click;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkClick,
    testing::Values(
        // A frame of the page bears the name: the link loads in it, as in a browser.
        LinkCase{"FrameNameOnAnImage", "#nome img", "nome", Outcome::FrameNavigates, false},
        LinkCase{"FrameNameOnText", "#nome span", "nome", Outcome::FrameNavigates, false},
        // Names that no frame bears: frame names are compared exactly, and other named things of
        // the page (a form) are no frames.
        LinkCase{"NameOfNoFrame", "#outra-janela", "outra-janela", Outcome::SecondaryWindow, true},
        LinkCase{"CapitalisedFrameName", "#quadro-maiusculo", "quadro-maiusculo", Outcome::SecondaryWindow, true},
        LinkCase{"NameOfAForm", "#formulario", "formulario", Outcome::SecondaryWindow, true},
        LinkCase{"CapitalisedSelf", "#maiusculo", "maiusculo", Outcome::SecondaryWindow, true},
        LinkCase{"EmptyTarget", "#vazio", "vazio", Outcome::SecondaryWindow, true},
        LinkCase{"Blank", "#blank", "blank", Outcome::SecondaryWindow, false},
        LinkCase{"Self", "#self", "self", Outcome::MainWindowNavigates, false},
        LinkCase{"Top", "#top", "top", Outcome::MainWindowNavigates, false},
        LinkCase{"Parent", "#parent", "parent", Outcome::MainWindowNavigates, false},
        LinkCase{"NoTarget", "#sem-alvo", "sem-alvo", Outcome::MainWindowNavigates, false},
        LinkCase{"TargetWithoutHref", "#sem-href", "sem-href", Outcome::Nothing, false},
        LinkCase{"CancelledByAWindowCaptureListener", "#cancelado", "cancelado", Outcome::Nothing, true},
        LinkCase{"Control", "#nome", "nome", Outcome::FrameNavigates, false, 1, "ctrl"},
        LinkCase{"Shift", "#nome", "nome", Outcome::FrameNavigates, false, 1, "shift"},
        LinkCase{"Alt", "#nome", "nome", Outcome::FrameNavigates, false, 1, "alt"},
        LinkCase{"Meta", "#nome", "nome", Outcome::FrameNavigates, false, 1, "meta"},
        LinkCase{"MiddleButton", "#nome", "nome", Outcome::FrameNavigates, false, 2},
        // An SVG link's href is no address string: the engine follows it itself.
        LinkCase{"SvgLink", "#svg text", "svg", Outcome::FrameNavigates, false}),
    [](const testing::TestParamInfo<LinkCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vexo::test
