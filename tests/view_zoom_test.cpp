// Page zoom with the operator's keys and wheel: browser steps, remembered per server origin in the
// data folder across restarts, the start page on its own, every window of a server alike, and the
// page keeping the keys it takes for itself.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/desktop/client.h"
#include "support/desktop/operator.h"
#include "support/net/http_server.h"

namespace vexo::test {
namespace {

// A text field, the page's record of the keys it received, and whether it takes Ctrl+minus itself.
constexpr char kPage[] =
    "<!doctype html><title>Tela</title><style>body{font:18px sans-serif;height:2000px}</style>"
    "<input id='campo' value='abc'><p id='texto'>texto</p>"
    "<script>window.teclas = [];"
    "addEventListener('keydown', e => {"
    "  if (e.ctrlKey && e.key !== 'Control' && e.key !== 'Shift') teclas.push(e.key);"
    "  if (window.guardarMenos && e.ctrlKey && e.key === '-') e.preventDefault();"
    "});</script>";

class ZoomServer {
 public:
  ZoomServer() {
    http.route("/tela", [](const HttpRequest&) { return HttpResponse{.body = kPage}; });
    http.route("/outra", [](const HttpRequest&) { return HttpResponse{.body = kPage}; });
  }
  std::string page() const { return http.base() + "/tela"; }
  std::string file_name() const { return "http_127.0.0.1_" + std::to_string(http.port()); }
  HttpServer http;
};

std::filesystem::path zoom_file(const std::string& name) { return desktop().client_data_dir() / "zoom" / name; }

std::optional<std::string> contents(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool zoom_becomes(Client& client, std::string_view label, double level) {
  return client.wait_until([&] {
    WebKitWebView* view = client.view(label);
    return view && std::abs(webkit_web_view_get_zoom_level(view) - level) < 0.001;
  });
}

double zoom_of(Client& client, std::string_view label) { return webkit_web_view_get_zoom_level(client.view(label)); }

TEST(Zoom, IsRememberedPerServerAcrossARestartAndCtrl0Restores) {
  ZoomServer first;
  ZoomServer second;
  ASSERT_EQ(run_in_child([&] {
              Client client;
              ASSERT_TRUE(client.load("principal", first.page()));
              Operator op(client);
              op.click("#campo");
              op.press("ctrl+plus");
              EXPECT_TRUE(zoom_becomes(client, "principal", 1.1)) << zoom_of(client, "principal");
              op.press("ctrl+plus");
              EXPECT_TRUE(zoom_becomes(client, "principal", 1.25)) << zoom_of(client, "principal");
              // A browser's zoom keys, not text: the field is unchanged, and the page saw the keys first.
              EXPECT_EQ(client.js("principal", "return campo.value"), "abc");
              EXPECT_EQ(client.js("principal", "return teclas"), nlohmann::json({"+", "+"}));
              // Another window of the same server shows at the same zoom.
              client.js("principal", "window.open('/outra')");
              ASSERT_TRUE(client.wait_for_page("joutra", first.http.base() + "/outra"));
              EXPECT_TRUE(zoom_becomes(client, "joutra", 1.25)) << zoom_of(client, "joutra");
              EXPECT_TRUE(client.wait_until([&] { return contents(zoom_file(first.file_name())) == "1.25\n"; }))
                  << contents(zoom_file(first.file_name())).value_or("(no file)");
            }),
            0);

  ASSERT_EQ(run_in_child([&] {
              Client client;
              EXPECT_DOUBLE_EQ(zoom_of(client, "principal"), 1.0) << "the start page has a zoom of its own";
              ASSERT_TRUE(client.load("principal", first.page()));
              EXPECT_TRUE(zoom_becomes(client, "principal", 1.25)) << zoom_of(client, "principal");
              ASSERT_TRUE(client.load("principal", second.page()));
              EXPECT_TRUE(zoom_becomes(client, "principal", 1.0)) << zoom_of(client, "principal");
              ASSERT_TRUE(client.load("principal", first.page()));
              EXPECT_TRUE(zoom_becomes(client, "principal", 1.25)) << zoom_of(client, "principal");
              Operator(client).press("ctrl+0");
              EXPECT_TRUE(zoom_becomes(client, "principal", 1.0)) << zoom_of(client, "principal");
              EXPECT_TRUE(client.wait_until([&] { return !std::filesystem::exists(zoom_file(first.file_name())); }));
            }),
            0);
  EXPECT_FALSE(std::filesystem::exists(zoom_file(second.file_name())));
}

TEST(Zoom, TheStartPageKeepsAZoomOfItsOwn) {
  ZoomServer server;
  ASSERT_EQ(run_in_child([&] {
              Client client;
              Operator op(client);
              op.press("ctrl+minus");
              EXPECT_TRUE(zoom_becomes(client, "principal", 0.9)) << zoom_of(client, "principal");
              ASSERT_TRUE(client.load("principal", server.page()));
              EXPECT_TRUE(zoom_becomes(client, "principal", 1.0)) << zoom_of(client, "principal");
              EXPECT_TRUE(client.wait_until([&] { return contents(zoom_file("vexo_localhost")) == "0.9\n"; }));
            }),
            0);
  ASSERT_EQ(run_in_child([&] {
              Client client;
              EXPECT_TRUE(zoom_becomes(client, "principal", 0.9)) << zoom_of(client, "principal");
            }),
            0);
}

TEST(Zoom, CtrlWheelAndTheMenuChangeItInSteps) {
  ZoomServer server;
  Client client;
  ASSERT_TRUE(client.load("principal", server.page()));
  Operator op(client);
  op.turn_wheel("#texto", 1, "ctrl");
  EXPECT_TRUE(zoom_becomes(client, "principal", 1.1)) << zoom_of(client, "principal");
  op.turn_wheel("#texto", -3, "ctrl");
  EXPECT_TRUE(zoom_becomes(client, "principal", 0.8)) << zoom_of(client, "principal");
  // Without Ctrl the wheel scrolls the page and leaves the zoom alone.
  op.turn_wheel("#texto", -2);
  EXPECT_TRUE(client.wait_until([&] { return client.js("principal", "return scrollY > 0") == true; }));
  EXPECT_DOUBLE_EQ(zoom_of(client, "principal"), 0.8);

  for (const auto& [item, level] : {std::pair{"ampliar", 0.9}, std::pair{"tamanho-normal", 1.0}, std::pair{"reduzir", 0.9}}) {
    g_action_group_activate_action(G_ACTION_GROUP(client.app()), kMenuEventAction, g_variant_new_string(item));
    EXPECT_TRUE(zoom_becomes(client, "principal", level)) << item << ": " << zoom_of(client, "principal");
  }
}

// As in a browser, the page sees the zoom keys first; one it takes for itself does not zoom.
TEST(Zoom, APageThatTakesAZoomKeyKeepsIt) {
  ZoomServer server;
  Client client;
  ASSERT_TRUE(client.load("principal", server.page()));
  client.js("principal", "window.guardarMenos = true");
  Operator op(client);
  op.click("#campo");
  op.press("ctrl+minus");
  op.press("ctrl+equal");
  EXPECT_TRUE(zoom_becomes(client, "principal", 1.1)) << zoom_of(client, "principal");
  EXPECT_EQ(client.js("principal", "return teclas"), nlohmann::json({"-", "="}));
  EXPECT_EQ(client.js("principal", "return campo.value"), "abc");
}

}  // namespace
}  // namespace vexo::test
