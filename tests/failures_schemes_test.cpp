// Links to schemes that are not pages: mail links the operator clicks open the desktop's mail
// program and the page stays; pages cannot open programs by themselves, nor reach local files,
// shells or other programs through a link.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "failures/failure_support.h"
#include "support/desktop/client.h"
#include "support/desktop/desktop_session.h"
#include "support/desktop/operator.h"
#include "support/net/http_server.h"

namespace vexo::test::failures {
namespace {

using nlohmann::json;

constexpr char kLinksPage[] = R"(<!DOCTYPE html><title>Links</title>
<style>a { display: block; margin: 8px; font: 18px sans-serif; }</style>
<a id="correio" href="mailto:operacao@example.com?subject=Grava%C3%A7%C3%A3o">correio</a>
<a id="correio-nova" target="_blank" href="mailto:chefia@example.com">correio em nova janela</a>
<a id="shell" href="ssh://root@127.0.0.1">shell</a>
<a id="arquivo" href="file:///etc/passwd">arquivo</a>
<a id="telefone" href="tel:+551130000000">telefone</a>
<script>
  // Without the operator: opened as "?sozinha", the page asks for the mail program and a shell
  // by itself.
  if (location.search === "?sozinha") {
    setTimeout(() => { location.href = "mailto:sozinha@example.com"; }, 100);
    setTimeout(() => { location.href = "ssh://root@127.0.0.1"; window.feito = true; }, 300);
  }
</script>)";

// A mail program and a shell of the test's own, registered in its XDG folders as the desktop's
// default for mailto: and ssh: (none for tel:): each writes the address it was given to a file.
class DesktopSchemes : public testing::Test {
 protected:
  void SetUp() override {
    const auto root = desktop().root();
    opened_file = root / "abertos.txt";
    const auto program = root / "abrir.sh";
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened_file.string() << "'\n";
    chmod(program.c_str(), 0700);
    const auto applications = desktop().data_home() / "applications";
    std::filesystem::create_directories(applications);
    std::ofstream(applications / "vexo-teste-abrir.desktop")
        << "[Desktop Entry]\nType=Application\nName=Abrir de teste\nExec=" << program.string()
        << " %u\nMimeType=x-scheme-handler/mailto;x-scheme-handler/ssh;x-scheme-handler/file;\nNoDisplay=true\n";
    std::ofstream(root / "config" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/mailto=vexo-teste-abrir.desktop\n"
           "x-scheme-handler/ssh=vexo-teste-abrir.desktop\nx-scheme-handler/file=vexo-teste-abrir.desktop\n";

    server.route("/links", [](const HttpRequest&) { return HttpResponse{.body = kLinksPage}; });
    client = std::make_unique<Client>();
  }

  void open(std::string query = "") {
    page = server.base() + "/links" + query;
    ASSERT_TRUE(client->load(kMainWindow, page));
  }
  std::string opened() const {
    std::ifstream in(opened_file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool opened_becomes(const std::string& expected) {
    return client->wait_until([&] { return opened() == expected; });
  }
  void expect_page_stayed() {
    EXPECT_EQ(client->uri(kMainWindow), page);
    EXPECT_EQ(client->title(kMainWindow), "Links");
    EXPECT_EQ(client->js(kMainWindow, "return document.querySelector('#correio').innerText"), "correio");
    EXPECT_EQ(client->labels(), std::vector<std::string>{kMainWindow});
  }

  std::filesystem::path opened_file;
  std::string page;
  HttpServer server;
  std::unique_ptr<Client> client;
};

TEST_F(DesktopSchemes, AMailLinkTheOperatorClicksOpensTheMailProgram) {
  open();
  Operator op(*client);
  op.click("#correio");
  EXPECT_TRUE(opened_becomes("mailto:operacao@example.com?subject=Grava%C3%A7%C3%A3o\n")) << opened();
  op.click("#correio-nova");
  EXPECT_TRUE(opened_becomes("mailto:operacao@example.com?subject=Grava%C3%A7%C3%A3o\nmailto:chefia@example.com\n"))
      << opened();
  expect_page_stayed();
}

TEST_F(DesktopSchemes, NeitherThePageAloneNorALinkToAShellOrAFileOpensAProgram) {
  StandardErrorCapture errors;
  open("?sozinha");
  ASSERT_TRUE(client->wait_until([&] { return client->try_js(kMainWindow, "return window.feito") == json(true); }));
  Operator op(*client);
  op.click("#shell");
  op.click("#arquivo");
  // Launches happen in order: once the operator's mail link has opened, the others would have too.
  op.click("#correio");
  EXPECT_TRUE(opened_becomes("mailto:operacao@example.com?subject=Grava%C3%A7%C3%A3o\n")) << opened();
  client->pump(500ms);
  EXPECT_EQ(opened(), "mailto:operacao@example.com?subject=Grava%C3%A7%C3%A3o\n");
  expect_page_stayed();
  // The operator's refused click is said once on standard error, the page's own attempt never (the
  // engine itself stops a server page's link to a local file before the host sees it).
  const std::string said = errors.text();
  const std::string line = "endereço \"ssh:\" recusado: páginas não entregam esse tipo de endereço ao computador\n";
  EXPECT_NE(said.find(line), std::string::npos) << said;
  EXPECT_EQ(said.find(line), said.rfind(line)) << said;
  EXPECT_EQ(said.find("mailto"), std::string::npos) << said;
}

TEST_F(DesktopSchemes, ASchemeNoProgramTakesLeavesThePageAndOneLine) {
  open();
  StandardErrorCapture errors;
  Operator(*client).click("#telefone");
  EXPECT_TRUE(client->wait_until([&] {
    return errors.text().find("nenhum aplicativo deste computador abre endereços \"tel:\"\n") != std::string::npos;
  })) << errors.text();
  expect_page_stayed();
}

}  // namespace
}  // namespace vexo::test::failures
