// After a download: "Abrir" and "Mostrar na pasta" reach the desktop (default applications of the
// test's own desktop, and a file manager on its session bus); the folder downloads go to when the
// desktop names none; and the start page, which never downloads.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "duties/duty_support.h"
#include "gtk/engine.h"
#include "gtk/gobject.h"
#include "gtk/notices.h"
#include "support/desktop/client.h"
#include "support/desktop/operator.h"
#include "support/net/http_server.h"

namespace vexo::test::duties {
namespace {

namespace fs = std::filesystem;
constexpr char kWindow[] = "principal";
constexpr char kReport[] = "Relatório do turno\n";

void serve_report(HttpServer& server) {
  server.route("/pagina", [](const HttpRequest&) {
    return HttpResponse{.body = "<!doctype html><title>Relatórios</title><a id=relatorio href='/relatorio'>baixar</a>"};
  });
  server.route("/relatorio", [](const HttpRequest&) {
    return HttpResponse{.content_type = "text/plain; charset=utf-8",
                        .body = kReport,
                        .headers = {{"Content-Disposition", "attachment; filename=\"relatorio.txt\""}}};
  });
}

// A file manager on the test's session bus that only records what it was asked to show.
FakeBusService fake_file_manager() {
  return FakeBusService("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                        "<interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
                        "<arg type='as' name='uris' direction='in'/><arg type='s' name='startup_id' direction='in'/>"
                        "</method></interface>",
                        nullptr);
}

class SavedFiles : public testing::Test {
 protected:
  SavedFiles()
      : folder(use_download_folder()),
        opened(desktop().root() / "abertos.txt"),
        folders_opened(desktop().root() / "pastas.txt") {
    register_default_application("vexo-teste-texto", {"text/plain"}, opened);
    register_default_application("vexo-teste-pasta", {"inode/directory"}, folders_opened);
    serve_report(server);
  }

  // Downloads the report and waits for the notice that says where it is.
  void download_report() {
    ASSERT_TRUE(client.load(kWindow, server.base() + "/pagina"));
    Operator op(client);
    op.click("#relatorio");
    ASSERT_EQ(wait_for_notice_starting(client, kWindow, "Salvo em"), "Salvo em Downloads: relatorio.txt");
  }

  std::string uri_of(const fs::path& path) {
    GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    return uri.get();
  }

  fs::path folder;
  fs::path opened;
  fs::path folders_opened;
  HttpServer server;
  Client client;
};

TEST_F(SavedFiles, AbrirOpensTheSavedFileWithTheDefaultApplicationForItsType) {
  download_report();
  click_notice_button(client, kWindow, "Salvo em", "Abrir");
  EXPECT_TRUE(client.wait_until([&] { return !recorded_lines(opened).empty(); }));
  EXPECT_EQ(recorded_lines(opened), std::vector<std::string>{(folder / "relatorio.txt").string()});
  EXPECT_EQ(file_content(folder / "relatorio.txt"), kReport);
  EXPECT_TRUE(recorded_lines(folders_opened).empty());
}

TEST_F(SavedFiles, MostrarNaPastaAsksTheFileManagerToShowTheFile) {
  FakeBusService file_manager = fake_file_manager();
  ASSERT_TRUE(client.wait_until([&] { return file_manager.ready(); }));
  download_report();
  click_notice_button(client, kWindow, "Salvo em", "Mostrar na pasta");
  ASSERT_TRUE(client.wait_until([&] { return !file_manager.calls().empty(); }));
  ASSERT_EQ(file_manager.calls().size(), 1u);
  GCharPtr shown(g_variant_print(file_manager.calls()[0].parameters, FALSE));
  EXPECT_EQ(file_manager.calls()[0].method, "ShowItems");
  EXPECT_EQ(std::string(shown.get()), "(['" + uri_of(folder / "relatorio.txt") + "'], '')");
  EXPECT_TRUE(recorded_lines(folders_opened).empty());
  EXPECT_TRUE(recorded_lines(opened).empty());
}

TEST_F(SavedFiles, WithoutAFileManagerMostrarNaPastaOpensTheFolder) {
  download_report();
  click_notice_button(client, kWindow, "Salvo em", "Mostrar na pasta");
  EXPECT_TRUE(client.wait_until([&] { return !recorded_lines(folders_opened).empty(); }));
  EXPECT_EQ(recorded_lines(folders_opened), std::vector<std::string>{folder.string()});
  EXPECT_TRUE(recorded_lines(opened).empty());
}

// A desktop without a download folder of its own ("$HOME/" in its user-dirs file): downloads go to
// a "Downloads" folder made in the home folder, never into the home folder itself.
TEST(DownloadFolder, WithoutOneOnTheDesktopDownloadsGoToANewDownloadsFolderInTheHome) {
  const fs::path home = desktop().root() / "casa";
  fs::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  std::ofstream(desktop().root() / "config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/\"\n";
  HttpServer server;
  serve_report(server);
  Client client;
  ASSERT_TRUE(client.load(kWindow, server.base() + "/pagina"));
  Operator op(client);
  op.click("#relatorio");
  EXPECT_EQ(wait_for_notice_starting(client, kWindow, "Salvo em"), "Salvo em Downloads: relatorio.txt");
  EXPECT_EQ(file_content(home / "Downloads" / "relatorio.txt"), kReport);
  EXPECT_EQ(names_in(home), std::vector<std::string>{"Downloads"});
}

// The start page has nothing to download: a download it starts is dropped, while one from a
// server's page right after it is saved.
TEST(StartPage, NeverDownloads) {
  const fs::path folder = use_download_folder();
  HttpServer server;
  serve_report(server);
  server.route("/outro", [](const HttpRequest&) {
    return HttpResponse{.content_type = "text/plain",
                        .body = "outro",
                        .headers = {{"Content-Disposition", "attachment; filename=\"outro.txt\""}}};
  });
  Client client;
  // The client's own handler of the engine's downloads runs first; this one only tells the test
  // that the start page's download was handed over.
  int started = 0;
  const gulong handler = g_signal_connect_swapped(Engine::of(client.app()).session(), "download-started",
                                                  G_CALLBACK(+[](int* count) { ++*count; }), &started);
  client.js(kWindow, "const a = document.createElement('a'); a.href = '" + server.base() +
                         "/relatorio'; a.download = 'x'; document.body.append(a); a.click();");
  ASSERT_TRUE(client.wait_until([&] {
    return started == 1 && !webkit_web_view_is_loading(client.view(kWindow)) &&
           client.uri(kWindow).starts_with("vexo://localhost/");
  }));
  g_signal_handler_disconnect(Engine::of(client.app()).session(), handler);
  ASSERT_TRUE(client.load(kWindow, server.base() + "/pagina"));
  client.js(kWindow, "document.getElementById('relatorio').href = '/outro'");
  Operator op(client);
  op.click("#relatorio");
  EXPECT_FALSE(wait_for_notice_starting(client, kWindow, "Salvo em Downloads: outro.txt").empty());
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"outro.txt"});
  EXPECT_EQ(notice_texts(client.window(kWindow)), std::vector<std::string>{"Salvo em Downloads: outro.txt"});
}

}  // namespace
}  // namespace vexo::test::duties
