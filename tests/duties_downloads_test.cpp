// Downloads end to end: the real client under Xvfb, a real server on 127.0.0.1 and the test's own
// download folder. What the operator and the disk see: the files saved (byte for byte, never over an
// existing one), their names, the notices, and no empty windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>

#include "duties/duty_support.h"
#include "gtk/notices.h"
#include "support/desktop/client.h"
#include "support/desktop/operator.h"
#include "support/net/http_server.h"

namespace vexo::test::duties {
namespace {

namespace fs = std::filesystem;
constexpr char kWindow[] = "principal";

// Every byte value, so a download that changes any byte shows.
std::string clip_bytes(char seed, std::size_t size = 300 * 1024) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 7 + static_cast<unsigned char>(seed)) & 0xFF);
  return bytes;
}

std::string head(std::size_t length, const std::string& extra) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(length) +
         "\r\n" + extra + "Connection: close\r\n\r\n";
}

class Downloads : public testing::Test {
 protected:
  Downloads() : folder(use_download_folder()), client() {
    server.route("/pagina", [](const HttpRequest&) {
      return HttpResponse{.body =
                              "<!doctype html><title>Clipes</title>"
                              "<a id=anexo href='/anexo'>anexo</a> <a id=clipe href='/clipe.mxf'>clipe</a> "
                              "<a id=nova target=_blank href='/anexo'>nova janela</a>"
                              "<a id=lento href='/lento'>lento</a> <a id=cortado href='/cortado'>cortado</a>"};
    });
    server.route("/anexo", [this](const HttpRequest&) {
      return HttpResponse{.content_type = "application/octet-stream",
                          .body = attachment_body,
                          .headers = {{"Content-Disposition", disposition}}};
    });
    server.route("/clipe.mxf", [this](const HttpRequest&) {
      return HttpResponse{.content_type = "application/mxf", .body = attachment_body};
    });
  }

  void open_page() { ASSERT_TRUE(client.load(kWindow, server.base() + "/pagina")); }

  std::string disposition = "attachment; filename=\"clipe.mxf\"";
  std::string attachment_body = clip_bytes('a');
  fs::path folder;
  HttpServer server;
  Client client;
};

TEST_F(Downloads, AnAttachmentIsSavedInTheDownloadFolderAndTheNoticeNamesIt) {
  open_page();
  Operator op(client);
  op.click("#anexo");
  EXPECT_EQ(wait_for_notice_starting(client, kWindow, "Salvo em"), "Salvo em Downloads: clipe.mxf");
  EXPECT_TRUE(file_content(folder / "clipe.mxf") == attachment_body);
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"clipe.mxf"}) << "nothing else is left in the folder";
  EXPECT_EQ(client.uri(kWindow), server.base() + "/pagina") << "the page stays";
}

TEST_F(Downloads, ALinkToATypeTheEngineCannotShowIsDownloaded) {
  open_page();
  Operator op(client);
  op.click("#clipe");
  EXPECT_EQ(wait_for_notice_starting(client, kWindow, "Salvo em"), "Salvo em Downloads: clipe.mxf");
  EXPECT_TRUE(file_content(folder / "clipe.mxf") == attachment_body);
}

// Two downloads of one name run at the same time, next to a file of that name the operator edited:
// all three files are there at the end, byte for byte.
TEST_F(Downloads, TwoDownloadsOfOneNameAtOnceKeepBothFilesAndTheOneBefore) {
  fs::create_directories(folder);
  std::ofstream(folder / "clipe.mxf") << "editado pelo operador";
  const std::string first = clip_bytes('1'), second = clip_bytes('2');
  std::atomic<int> served{0};
  server.route_raw("/lento", [&](int fd, const HttpRequest&) {
    const std::string& body = served++ == 0 ? first : second;
    send_all(fd,
             head(body.size(), "Content-Disposition: attachment; filename=\"clipe.mxf\"\r\n") + body.substr(0, 1000));
    // Both downloads are running before either ends.
    server.wait_for("/lento", 2, 20s);
    send_all(fd, body.substr(1000));
  });
  open_page();
  Operator op(client);
  op.click("#lento");
  ASSERT_FALSE(wait_for_notice_starting(client, kWindow, "Baixando clipe.mxf").empty());
  op.click("#lento");

  ASSERT_TRUE(client.wait_until(
      [&] {
        return names_in(folder) == std::vector<std::string>{"clipe (1).mxf", "clipe (2).mxf", "clipe.mxf"};
      },
      20s))
      << testing::PrintToString(names_in(folder));
  EXPECT_EQ(file_content(folder / "clipe.mxf"), "editado pelo operador");
  const std::set<std::string> saved = {file_content(folder / "clipe (1).mxf"), file_content(folder / "clipe (2).mxf")};
  EXPECT_EQ(saved, (std::set<std::string>{first, second}));
  EXPECT_FALSE(wait_for_notice(client, kWindow, [](const std::string& t) {
                 return t == "Salvo em Downloads: clipe (2).mxf";
               }).empty());
}

// Names the server suggests that reach for other folders, hide the file or carry control characters
// land as plain, visible files inside the download folder.
TEST_F(Downloads, ANameThatPointsElsewhereLandsSafelyInsideTheFolder) {
  struct Case {
    std::string suggested;  // the Content-Disposition's file name parameter
    std::string saved;
  };
  const std::vector<Case> cases = {{"filename=\"../fora.mxf\"", "fora.mxf"},
                                   {"filename=\"/etc/cron.d/tarefa\"", "tarefa"},
                                   {"filename=\".oculto\"", "oculto"},
                                   {"filename=\"..\\\\..\\\\fora.txt\"", "fora.txt"},
                                   {"filename*=UTF-8''linha%0Anova%09.txt", "linha_nova_.txt"},
                                   {"filename*=UTF-8''clipe%E2%80%AEfxm.exe", "clipe_fxm.exe"}};
  open_page();
  Operator op(client);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suggested);
    disposition = "attachment; " + c.suggested;
    op.click("#anexo");
    const std::string expected = "Salvo em Downloads: " + c.saved;
    EXPECT_EQ(wait_for_notice(client, kWindow, [&](const std::string& t) { return t == expected; }), expected)
        << testing::PrintToString(notice_texts(client.window(kWindow)));
    EXPECT_TRUE(file_content(folder / c.saved) == attachment_body);
  }
  std::vector<std::string> expected;
  for (const Case& c : cases) expected.push_back(c.saved);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(folder), expected);
  EXPECT_TRUE(names_in(desktop().root()) ==
              (std::vector<std::string>{"Downloads", "cache", "config", "data", "runtime", "session-bus.conf"}))
      << testing::PrintToString(names_in(desktop().root()));
}

TEST_F(Downloads, ADownloadCutOffByTheServerLeavesNoFileAndSaysSo) {
  server.route_raw("/cortado", [&](int fd, const HttpRequest&) {
    const std::string body = clip_bytes('c');
    send_all(fd,
             head(body.size(), "Content-Disposition: attachment; filename=\"clipe.mxf\"\r\n") + body.substr(0, 50000));
  });  // the connection closes with most of the body missing
  open_page();
  Operator op(client);
  op.click("#cortado");
  EXPECT_EQ(wait_for_notice_starting(client, kWindow, "O download"),
            "O download de clipe.mxf falhou: a conexão com o servidor foi interrompida.");
  EXPECT_TRUE(client.wait_until([&] { return names_in(folder).empty(); })) << testing::PrintToString(names_in(folder));
}

TEST_F(Downloads, CancellingARunningDownloadLeavesNoFile) {
  server.route_raw("/lento", [&](int fd, const HttpRequest&) {
    const std::string body = clip_bytes('l');
    send_all(fd,
             head(body.size(), "Content-Disposition: attachment; filename=\"clipe.mxf\"\r\n") + body.substr(0, 1000));
    hold_open(fd, server);
  });
  open_page();
  Operator op(client);
  op.click("#lento");
  EXPECT_EQ(wait_for_notice_starting(client, kWindow, "Baixando"), "Baixando clipe.mxf: 0%");
  click_notice_button(client, kWindow, "Baixando", "Cancelar");
  EXPECT_EQ(wait_for_notice_starting(client, kWindow, "Download"), "Download cancelado: clipe.mxf");
  EXPECT_TRUE(client.wait_until([&] { return names_in(folder).empty(); })) << testing::PrintToString(names_in(folder));
}

// A file a server's page made itself (a blob: or data: address, an export) is saved like any other.
TEST_F(Downloads, AFileThePageMadeItselfIsSavedToo) {
  open_page();
  const std::vector<std::string> made_by_the_page = {"URL.createObjectURL(new Blob(['feito pela página']))",
                                                     "'data:text/plain,feito%20pela%20p%C3%A1gina'"};
  const std::vector<std::string> saved = {"feito.txt", "feito (1).txt"};
  for (std::size_t i = 0; i < made_by_the_page.size(); ++i) {
    SCOPED_TRACE(made_by_the_page[i]);
    client.js(kWindow,
              "document.getElementById('feito')?.remove(); const a = document.createElement('a');"
              " a.id = 'feito'; a.textContent = 'feito'; a.download = 'feito.txt'; a.href = " +
                  made_by_the_page[i] + "; document.body.append(a);");
    Operator(client).click("#feito");
    EXPECT_TRUE(client.wait_until([&] { return std::filesystem::exists(folder / saved[i]); }))
        << testing::PrintToString(names_in(folder));
  }
  for (const std::string& name : saved) {
    std::ifstream in(folder / name, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "feito pela página") << name;
  }
}

// "Abrir link em nova janela" on a download link, a link that opens a window and a page's
// window.open: the file is saved and the window that was opened only for it goes away.
TEST_F(Downloads, ADownloadOpenedInANewWindowLeavesNoEmptyWindow) {
  open_page();
  const std::vector<std::string> saved = {"clipe.mxf", "clipe (1).mxf", "clipe (2).mxf"};
  for (std::size_t i = 0; i < saved.size(); ++i) {
    SCOPED_TRACE(i);
    if (i == 0) choose_from_context_menu(client, kWindow, "#anexo", WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW);
    if (i == 1) Operator(client).click("#nova");
    if (i == 2) client.js(kWindow, "window.open('/anexo', 'baixar')");
    const std::string expected = "Salvo em Downloads: " + saved[i];
    EXPECT_EQ(wait_for_notice(client, kWindow, [&](const std::string& t) { return t == expected; }), expected);
    EXPECT_TRUE(file_content(folder / saved[i]) == attachment_body);
    EXPECT_TRUE(client.wait_until([&] { return client.labels() == std::vector<std::string>{kWindow}; }))
        << testing::PrintToString(client.labels());
  }
}

// The context menu's download saves what the link points to, even a page the engine could show.
TEST_F(Downloads, TheContextMenusDownloadSavesTheLinkedFile) {
  server.route("/notas.txt", [](const HttpRequest&) {
    return HttpResponse{.content_type = "text/plain; charset=utf-8", .body = "Notas da gravação\n"};
  });
  open_page();
  client.js(kWindow, "document.getElementById('anexo').href = '/notas.txt'");
  choose_from_context_menu(client, kWindow, "#anexo", WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK);
  EXPECT_EQ(wait_for_notice_starting(client, kWindow, "Salvo em"), "Salvo em Downloads: notas.txt");
  EXPECT_EQ(file_content(folder / "notas.txt"), "Notas da gravação\n");
  EXPECT_EQ(client.uri(kWindow), server.base() + "/pagina");
}

}  // namespace
}  // namespace vexo::test::duties
