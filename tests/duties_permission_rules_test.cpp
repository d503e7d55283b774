// Permissions and logins without a window: server origins, the remembered notification answers as
// they are kept in the data folder, and the questions the operator reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dialog_texts.h"
#include "core/notification_answers.h"
#include "core/permission_texts.h"
#include "core/web_origin.h"

namespace vexo {
namespace {

// An origin is scheme, host and port. Scheme and host are put in lower case and a scheme's default
// port is dropped, so different spellings of one server compare equal. The label is the same
// without the scheme.
TEST(WebOrigin, OfServerPagesOnly) {
  struct Case {
    std::string uri;
    std::string origin;  // "" when there is none
    std::string label;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:8080/ingest/clips?x=1#y", "http://127.0.0.1:8080", "127.0.0.1:8080"},
      {"http://Servidor.Local/", "http://servidor.local", "servidor.local"},
      {"http://servidor:80/a", "http://servidor", "servidor"},
      {"https://servidor:443/", "https://servidor", "servidor"},
      {"https://servidor:8443/", "https://servidor:8443", "servidor:8443"},
      {"http://[::1]:8080/", "http://[::1]:8080", "[::1]:8080"},
      {"HTTP://10.0.0.5:9000", "http://10.0.0.5:9000", "10.0.0.5:9000"},
      {"vexo://localhost/index.html", "", ""},
      {"about:blank", "", ""},
      {"file:///etc/passwd", "", ""},
      {"data:text/html,oi", "", ""},
      {"", "", ""},
      {"http:///sem-servidor", "", ""},
  };
  for (const Case& c : cases) {
    const auto origin = web_origin_of(c.uri);
    if (c.origin.empty()) {
      EXPECT_FALSE(origin) << c.uri;
      // There is no origin to look into here, so the checks below are skipped.
      continue;
    }
    // Fatal, because the next lines dereference the optional.
    ASSERT_TRUE(origin) << c.uri;
    EXPECT_EQ(origin->serialised(), c.origin) << c.uri;
    EXPECT_EQ(origin->label(), c.label) << c.uri;
  }
  // The same label built from separate parts. Port 0 means none was given, and 443 is dropped for
  // https.
  EXPECT_EQ(server_label("http", "127.0.0.1", 8080), "127.0.0.1:8080");
  EXPECT_EQ(server_label("http", "Servidor", 0), "servidor");
  EXPECT_EQ(server_label("https", "servidor", 443), "servidor");
}

// Only the serialised text passes from one object to the other, as it does between two runs of the
// client.
TEST(NotificationAnswers, SurviveBeingWrittenAndReadBack) {
  NotificationAnswers answers;
  answers.remember("http://127.0.0.1:8080", NotificationAnswer::kAllow);
  answers.remember("http://10.0.0.5:9000", NotificationAnswer::kBlock);
  answers.remember("http://127.0.0.1:8080", NotificationAnswer::kBlock);  // a new answer replaces the old one

  const NotificationAnswers read = NotificationAnswers::parse(answers.serialise());
  EXPECT_EQ(read.find("http://127.0.0.1:8080"), NotificationAnswer::kBlock);
  EXPECT_EQ(read.find("http://10.0.0.5:9000"), NotificationAnswer::kBlock);
  // Answers belong to the whole origin: another port on the same host is another server and has no
  // answer.
  EXPECT_EQ(read.find("http://127.0.0.1:8081"), std::nullopt);
  // Comparing vectors fixes the order as well as the contents.
  EXPECT_EQ(read.origins_with(NotificationAnswer::kBlock),
            (std::vector<std::string>{"http://10.0.0.5:9000", "http://127.0.0.1:8080"}));
  EXPECT_TRUE(read.origins_with(NotificationAnswer::kAllow).empty());
}

TEST(NotificationAnswers, AnythingUnreadableIsNoAnswer) {
  // From no text at all to valid JSON of the wrong shape: an array at the top, a missing key, a
  // number in place of the list, and list entries that are not objects. Each must parse to an
  // empty set of answers.
  for (const char* text : {"", "não é JSON", "[]", "{}", "{\"notifications\": 5}", "{\"notifications\": [5, null]}"}) {
    EXPECT_TRUE(NotificationAnswers::parse(text).origins_with(NotificationAnswer::kAllow).empty()) << text;
  }
  // Entries are judged one by one, so the five bad ones do not cost the good one its answer. An
  // origin counts only in its serialised form: a path after the port or capital letters rule it
  // out, as do the vexo scheme, an unknown answer and an origin that is not a string.
  const NotificationAnswers mixed = NotificationAnswers::parse(R"({"notifications": [
      {"origin": "http://127.0.0.1:8080", "answer": "allow"},
      {"origin": "vexo://localhost", "answer": "allow"},
      {"origin": "http://127.0.0.1:8080/caminho", "answer": "allow"},
      {"origin": "HTTP://OUTRO", "answer": "allow"},
      {"origin": "http://terceiro", "answer": "talvez"},
      {"origin": 7, "answer": "allow"}]})");
  EXPECT_EQ(mixed.origins_with(NotificationAnswer::kAllow), std::vector<std::string>{"http://127.0.0.1:8080"});
}

TEST(NotificationAnswers, KeepOnlyTheNewestServers) {
  NotificationAnswers answers;
  const auto origin = [](std::size_t i) { return "http://servidor-" + std::to_string(i); };
  // The loop runs up to and including kMaxOrigins, which makes one server more than fits, so
  // exactly one answer has to go.
  for (std::size_t i = 0; i <= NotificationAnswers::kMaxOrigins; ++i)
    answers.remember(origin(i), NotificationAnswer::kAllow);
  EXPECT_EQ(answers.find(origin(0)), std::nullopt) << "the oldest answer goes";
  EXPECT_EQ(answers.find(origin(1)), NotificationAnswer::kAllow);
  EXPECT_EQ(answers.find(origin(NotificationAnswers::kMaxOrigins)), NotificationAnswer::kAllow);
  // The limit holds after a round trip too, with no further answer lost on the way.
  EXPECT_EQ(NotificationAnswers::parse(answers.serialise()).origins_with(NotificationAnswer::kAllow).size(),
            NotificationAnswers::kMaxOrigins);
}

// The server's label is put into the sentence as given, and microphone with camera is one
// question, not two.
TEST(PermissionTexts, NameTheServerAndWhatItWants) {
  using permission_texts::Asked;
  EXPECT_EQ(permission_texts::question(Asked::kNotifications, "127.0.0.1:8080"),
            "O servidor 127.0.0.1:8080 quer mostrar notificações");
  EXPECT_EQ(permission_texts::question(Asked::kMicrophone, "srv"), "O servidor srv quer usar o microfone");
  EXPECT_EQ(permission_texts::question(Asked::kCamera, "srv"), "O servidor srv quer usar a câmera");
  EXPECT_EQ(permission_texts::question(Asked::kMicrophoneAndCamera, "srv"),
            "O servidor srv quer usar o microfone e a câmera");
  EXPECT_EQ(dialog_texts::login_request("127.0.0.1:8080", false), "O servidor 127.0.0.1:8080 pede usuário e senha.");
  // The flag only changes who is asking, "O proxy" instead of "O servidor".
  EXPECT_EQ(dialog_texts::login_request("10.0.0.1:3128", true), "O proxy 10.0.0.1:3128 pede usuário e senha.");
}

}  // namespace
}  // namespace vexo
