// Permission requests end to end: a server's page asking to show notifications gets a question
// naming the server; the answer reaches the page, is kept in the data folder and holds after a
// restart; a question closed without an answer denies once; the start page is never asked.
#include <gtest/gtest.h>

#include "core/notification_answers.h"
#include "duties/duty_support.h"
#include "gtk/notices.h"
#include "support/desktop/client.h"
#include "support/net/http_server.h"

namespace vexo::test::duties {
namespace {

constexpr char kWindow[] = "principal";
constexpr char kAsk[] = "window.resposta = null; Notification.requestPermission().then(r => { window.resposta = r; });";
constexpr char kAnswer[] = "return window.resposta";
constexpr char kQueried[] = "return (await navigator.permissions.query({name: 'notifications'})).state";

class Notifications : public testing::Test {
 protected:
  Notifications() {
    server.route("/painel", [](const HttpRequest&) { return HttpResponse{.body = "<title>Painel</title>"}; });
  }

  std::string question() const {
    return "O servidor 127.0.0.1:" + std::to_string(server.port()) + " quer mostrar notificações";
  }

  // The page asks; the question shows; the operator clicks `button` (the close button "×" leaves
  // it unanswered); returns what the page was told.
  std::string ask_and_answer(Client& client, const std::string& button) {
    EXPECT_TRUE(client.load(kWindow, server.base() + "/painel"));
    EXPECT_EQ(client.js(kWindow, "return Notification.permission"), "default");
    client.js(kWindow, kAsk);
    EXPECT_EQ(wait_for_notice_starting(client, kWindow, "O servidor"), question());
    click_notice_button(client, kWindow, question(), button);
    EXPECT_TRUE(client.wait_until([&] { return !client.js(kWindow, kAnswer).is_null(); }));
    EXPECT_TRUE(notice_texts(client.window(kWindow)).empty()) << "the question went with the answer";
    return client.js(kWindow, kAnswer).get<std::string>();
  }

  std::optional<NotificationAnswer> remembered() const {
    const auto file = desktop().client_data_dir() / "notification-permissions.json";
    return NotificationAnswers::parse(file_content(file)).find(server.base());
  }

  // In a new run of the client: what the page sees before it asks (`state`, and `queried` from the
  // permissions API), then that asking again shows no question and gets `answer`.
  void expect_after_restart(const std::string& state, const std::string& queried, const std::string& answer) {
    ASSERT_EQ(run_in_child([&] {
                Client client;
                ASSERT_TRUE(client.load(kWindow, server.base() + "/painel"));
                EXPECT_EQ(client.js(kWindow, "return Notification.permission"), state);
                EXPECT_EQ(client.js(kWindow, kQueried), queried);
                client.js(kWindow, kAsk);
                EXPECT_TRUE(client.wait_until([&] { return !client.js(kWindow, kAnswer).is_null(); }));
                EXPECT_EQ(client.js(kWindow, kAnswer), answer);
                EXPECT_EQ(client.js(kWindow, "return Notification.permission"), answer);
                EXPECT_TRUE(notice_texts(client.window(kWindow)).empty()) << "the operator was asked again";
              }),
              0);
  }

  HttpServer server;
};

TEST_F(Notifications, PermitirGrantsThemAndTheAnswerHoldsAfterARestart) {
  ASSERT_EQ(run_in_child([&] {
              Client client;
              EXPECT_EQ(ask_and_answer(client, "Permitir"), "granted");
              EXPECT_EQ(client.js(kWindow, "return Notification.permission"), "granted");
              EXPECT_TRUE(client.wait_until([&] { return remembered() == NotificationAnswer::kAllow; }));
            }),
            0);
  expect_after_restart("granted", "granted", "granted");
}

TEST_F(Notifications, BloquearDeniesThemAndTheAnswerHoldsAfterARestart) {
  ASSERT_EQ(run_in_child([&] {
              Client client;
              EXPECT_EQ(ask_and_answer(client, "Bloquear"), "denied");
              EXPECT_TRUE(client.wait_until([&] { return remembered() == NotificationAnswer::kBlock; }));
            }),
            0);
  // The engine shows a page "default" rather than "denied" until the page asks in this run, so that
  // pages cannot tell blocked visitors apart; asking gets "denied" at once.
  expect_after_restart("default", "prompt", "denied");
}

TEST_F(Notifications, AQuestionClosedWithoutAnAnswerDeniesOnceAndIsAskedAgainNextRun) {
  ASSERT_EQ(run_in_child([&] {
              Client client;
              EXPECT_EQ(ask_and_answer(client, "\u00d7"), "denied");
            }),
            0);
  EXPECT_EQ(remembered(), std::nullopt);
  ASSERT_EQ(run_in_child([&] {
              Client client;
              EXPECT_EQ(ask_and_answer(client, "Permitir"), "granted");
            }),
            0);
}

// The desktop's notification server, on the test's session bus.
FakeBusService fake_notification_server() {
  return FakeBusService(
      "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      "<interface name='org.freedesktop.Notifications'>"
      "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
      "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
      "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>"
      "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/><arg type='u' direction='out'/></method>"
      "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
      "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
      "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
      "</interface>",
      [](const std::string& method, GVariant*) -> GVariant* {
        if (method == "GetCapabilities") {
          const char* capabilities[] = {"body", "actions", nullptr};
          return g_variant_new("(^as)", capabilities);
        }
        if (method == "Notify") return g_variant_new("(u)", 7u);
        if (method == "GetServerInformation") return g_variant_new("(ssss)", "teste", "vexo", "1", "1.2");
        return nullptr;
      });
}

TEST_F(Notifications, AnAllowedNotificationIsShownByTheDesktop) {
  FakeBusService desktop_notifications = fake_notification_server();
  Client client;
  ASSERT_TRUE(client.wait_until([&] { return desktop_notifications.ready(); }));
  ASSERT_EQ(ask_and_answer(client, "Permitir"), "granted");
  client.js(kWindow,
            "window.clicada = false; const n = new Notification('Gravação concluída', {body: 'clipe.mxf está pronto'});"
            "n.onclick = () => { window.clicada = true; };");
  const auto notified = [&] {
    for (const auto& call : desktop_notifications.calls()) {
      if (call.method == "Notify") return call.parameters;
    }
    return static_cast<GVariant*>(nullptr);
  };
  ASSERT_TRUE(client.wait_until([&] { return notified() != nullptr; }));
  const char* summary = nullptr;
  const char* body = nullptr;
  g_variant_get_child(notified(), 3, "&s", &summary);
  g_variant_get_child(notified(), 4, "&s", &body);
  EXPECT_STREQ(summary, "Gravação concluída");
  EXPECT_STREQ(body, "clipe.mxf está pronto");

  // The operator clicks it on the desktop: the page hears of it.
  desktop_notifications.emit("org.freedesktop.Notifications", "ActionInvoked", g_variant_new("(us)", 7u, "default"));
  EXPECT_TRUE(client.wait_until([&] { return client.js(kWindow, "return window.clicada") == true; }));
}

// Microphone and camera are asked the same way every time the page asks, never remembered.
TEST_F(Notifications, MicrophoneAndCameraAreAskedEachTimeAndNotRemembered) {
  Client client;
  // The test machine has no microphone or camera: the engine's stand-ins take their place.
  webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(client.view(kWindow)), TRUE);
  const std::string question =
      "O servidor 127.0.0.1:" + std::to_string(server.port()) + " quer usar o microfone e a câmera";
  for (const auto& [button, answer] : {std::pair{"Bloquear", "NotAllowedError"}, std::pair{"Permitir", "ok"},
                                       std::pair{"Bloquear", "NotAllowedError"}}) {
    SCOPED_TRACE(button);
    ASSERT_TRUE(client.load(kWindow, server.base() + "/painel"));
    client.js(kWindow,
              "window.resposta = null; navigator.mediaDevices.getUserMedia({audio: true, video: true})"
              ".then(s => { s.getTracks().forEach(t => t.stop()); window.resposta = 'ok'; },"
              " e => { window.resposta = e.name; });");
    EXPECT_EQ(wait_for_notice_starting(client, kWindow, "O servidor"), question);
    click_notice_button(client, kWindow, question, button);
    EXPECT_TRUE(client.wait_until([&] { return !client.js(kWindow, kAnswer).is_null(); }));
    EXPECT_EQ(client.js(kWindow, kAnswer), answer);
  }
  EXPECT_EQ(file_content(desktop().client_data_dir() / "notification-permissions.json"), "")
      << "nothing was remembered";
}

TEST(StartPagePermissions, TheStartPageIsNeverAsked) {
  Client client;
  EXPECT_EQ(client.js(kWindow, "return await Notification.requestPermission()"), "denied");
  EXPECT_EQ(client.js(kWindow, kQueried), "denied");
  EXPECT_TRUE(notice_texts(client.window(kWindow)).empty());
}

}  // namespace
}  // namespace vexo::test::duties
