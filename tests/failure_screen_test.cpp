// The failure screen's document and texts, and the pauses of the automatic tries.
#include "core/failure_screen.h"

#include <gtest/gtest.h>

#include <array>

#include "core/recovery.h"

namespace {

using vexo::FailureKind;
using vexo::FailureScreen;

// Builds the screen the tests below start from; a test varies only what it is about, the kind, the
// address or a field of the result. The logo bytes are static, so they stay valid after the return
// however the screen holds them.
FailureScreen screen_for(FailureKind kind, std::string uri = "http://127.0.0.1:8080/ingest") {
  static constexpr std::array<unsigned char, 4> kLogo{0x89, 'P', 'N', 'G'};
  return FailureScreen{.kind = kind,
                       .failed_uri = std::move(uri),
                       .product_name = "Vexo Ingest",
                       .role = "ingest",
                       .logo = kLogo,
                       .offers_other_server = true,
                       .retry_in_seconds = 4};
}

// One row of expectations: the heading a kind must show and the sentence under it that names the
// server.
struct KindTexts {
  FailureKind kind;
  std::string heading;
  std::string line;
};

class ScreenTexts : public testing::TestWithParam<KindTexts> {};

// Runs once for each row. The heading must be the whole h1 element, while the sentence may stand
// anywhere. The address line is the same for every kind, since the kind changes the explanation
// and not what failed.
TEST_P(ScreenTexts, SayWhatHappenedToWhichServer) {
  const std::string html = vexo::failure_screen_html(screen_for(GetParam().kind));
  EXPECT_NE(html.find("<h1>" + GetParam().heading + "</h1>"), std::string::npos);
  EXPECT_NE(html.find(GetParam().line), std::string::npos) << html;
  EXPECT_NE(html.find("Endereço: http://127.0.0.1:8080/ingest"), std::string::npos);
}

// The server in each sentence is the host and port of screen_for's default address, so changing
// that default means changing every row. The rows are written by hand: a new FailureKind goes
// unchecked until it gets one.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ScreenTexts,
    testing::Values(
        KindTexts{FailureKind::ConnectionRefused, "Servidor inacessível",
                  "O servidor 127.0.0.1:8080 recusou a conexão: o serviço dele está parado ou reiniciando."},
        KindTexts{FailureKind::Unreachable, "Servidor inacessível",
                  "Não há caminho de rede até o servidor 127.0.0.1:8080."},
        KindTexts{FailureKind::UnknownName, "Servidor inacessível",
                  "O nome 127.0.0.1:8080 não foi encontrado na rede."},
        KindTexts{FailureKind::TimedOut, "Servidor inacessível",
                  "O servidor 127.0.0.1:8080 demorou demais para responder."},
        KindTexts{FailureKind::ConnectionLost, "Servidor inacessível",
                  "A conexão com o servidor 127.0.0.1:8080 caiu antes de a tela chegar."},
        KindTexts{FailureKind::CertificateRefused, "Conexão não segura",
                  "A conexão com o servidor 127.0.0.1:8080 não é segura: o certificado dele foi recusado."},
        KindTexts{FailureKind::SecureConnectionFailed, "Conexão não segura",
                  "A conexão segura com o servidor 127.0.0.1:8080 não pôde ser estabelecida."},
        KindTexts{FailureKind::BadAnswer, "Servidor inacessível",
                  "O servidor 127.0.0.1:8080 mandou uma resposta que não pôde ser aberta."},
        KindTexts{FailureKind::Other, "Servidor inacessível",
                  "Não foi possível abrir a tela do servidor 127.0.0.1:8080."},
        KindTexts{FailureKind::ScreenStopped, "A tela parou de funcionar",
                  "A tela do servidor 127.0.0.1:8080 fechou de repente três vezes em menos de um minuto."}));

TEST(FailureScreen, RetryingScreensSayWhenTheNextTryComes) {
  const std::string html = vexo::failure_screen_html(screen_for(FailureKind::ConnectionRefused));
  EXPECT_NE(html.find("<title>Servidor inacessível — Vexo Ingest</title>"), std::string::npos);
  // The 4 comes from retry_in_seconds in screen_for. The text sits in an element with its own id,
  // which the stopped screen's test looks for to prove that no countdown is there.
  EXPECT_NE(html.find("volta à tela assim que o servidor responder: <span class=\"espera\" id=\"vexo-espera\">"
                      "nova tentativa em 4 s</span>"),
            std::string::npos);
  // The link addresses must match, character for character, what failure_screen_command accepts,
  // or the buttons would do nothing.
  EXPECT_NE(html.find("href=\"vexo-falha:tentar\">Tentar agora</a>"), std::string::npos);
  EXPECT_NE(html.find("href=\"vexo-falha:escolher-servidor\">Escolher outro servidor</a>"), std::string::npos);
  EXPECT_NE(html.find("--cor: #d83c41;"), std::string::npos);
  // The logo is written into the page as base64: the first three of its four bytes give iVBO, and
  // the last, 0x47, gives Rw and two padding signs.
  EXPECT_NE(html.find("<img class=\"logo\" src=\"data:image/png;base64,iVBORw==\" alt=\"Vexo Ingest\">"),
            std::string::npos);
}

// retry_in_seconds is still 4 here, so this also shows that the kind decides: a stopped screen
// leaves the countdown out even when a number is given.
TEST(FailureScreen, TheStoppedScreenOffersATryAndCountsNothingDown) {
  const std::string html = vexo::failure_screen_html(screen_for(FailureKind::ScreenStopped));
  EXPECT_NE(html.find("<title>A tela parou de funcionar — Vexo Ingest</title>"), std::string::npos);
  EXPECT_NE(html.find("O aplicativo parou de recarregá-la sozinho. Tente de novo quando quiser."), std::string::npos);
  EXPECT_EQ(html.find("vexo-espera"), std::string::npos);
  EXPECT_NE(html.find("Tentar agora"), std::string::npos);
}

// Both the label and the address are searched for, so the link cannot stay behind under another
// text. The retry link does not depend on the flag.
TEST(FailureScreen, SecondaryWindowsGetNoServerChoice) {
  FailureScreen screen = screen_for(FailureKind::ConnectionRefused);
  screen.offers_other_server = false;
  const std::string html = vexo::failure_screen_html(screen);
  EXPECT_EQ(html.find("Escolher outro servidor"), std::string::npos);
  EXPECT_EQ(html.find("vexo-falha:escolher-servidor"), std::string::npos);
  EXPECT_NE(html.find("Tentar agora"), std::string::npos);
}

// The failed address comes from the page; it is text on the screen and nothing else.
TEST(FailureScreen, EveryInsertedValueIsEscaped) {
  // The address tries several ways out of its place: a quote and bracket to end an attribute or
  // tag, a script, a link carrying the screen's own retry command, and a mark in double braces.
  FailureScreen screen =
      screen_for(FailureKind::ConnectionRefused, "http://x/\"><script>alert(1)</script><a href='vexo-falha:tentar'>{{cor}}");
  screen.product_name = "<b>Vexo</b>";
  const std::string html = vexo::failure_screen_html(screen);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  // The screen's own links put their address in double quotes, so a single quote after href= could
  // only come from the failed address.
  EXPECT_EQ(html.find("href='"), std::string::npos);
  // The braces come out as they went in: text that looks like a template mark is not filled in
  // when it arrives inside a value.
  EXPECT_NE(html.find("Endereço: http://x/&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;&lt;a href=&#39;"
                      "vexo-falha:tentar&#39;&gt;{{cor}}"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<title>Servidor inacessível — &lt;b&gt;Vexo&lt;/b&gt;</title>"), std::string::npos);
}

TEST(FailureScreen, NoScriptRunsAndNothingIsFetched) {
  const std::string html = vexo::failure_screen_html(screen_for(FailureKind::ConnectionRefused));
  // Everything is refused except inline styles and data: images, which is why the logo travels
  // inside the page. base-uri and form-action are spelled out because default-src does not cover
  // them.
  EXPECT_NE(html.find("content=\"default-src 'none'; style-src 'unsafe-inline'; img-src data:; base-uri 'none'; "
                      "form-action 'none'\""),
            std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
}

// Scheme, path and query are dropped; a port is kept when the address has one, and an IPv6 host
// keeps its brackets. Text that is no address comes back whole, so the sentence still has
// something to name.
TEST(FailureScreen, NamesTheServerByHostAndPort) {
  EXPECT_EQ(vexo::server_name("http://127.0.0.1:8080/ingest?x=1"), "127.0.0.1:8080");
  EXPECT_EQ(vexo::server_name("https://ingest.redacao.example/"), "ingest.redacao.example");
  EXPECT_EQ(vexo::server_name("http://[::1]:9090/"), "[::1]:9090");
  EXPECT_EQ(vexo::server_name("vexo://localhost/index.html"), "localhost");
  EXPECT_EQ(vexo::server_name("sem endereço"), "sem endereço");
}

// The match is exact: a query, a missing command, a capital letter or a leading space each make it
// an ordinary address and no command.
TEST(FailureScreen, OnlyItsOwnTwoAddressesAreCommands) {
  EXPECT_EQ(vexo::failure_screen_command("vexo-falha:tentar"), vexo::FailureScreenCommand::RetryNow);
  EXPECT_EQ(vexo::failure_screen_command("vexo-falha:escolher-servidor"), vexo::FailureScreenCommand::ChooseServer);
  for (const char* other : {"vexo-falha:tentar?x", "vexo-falha:", "vexo-falha:Tentar", " vexo-falha:tentar"}) {
    EXPECT_EQ(vexo::failure_screen_command(other), std::nullopt) << other;
  }
}

// The pause doubles from attempt 0, and the fifth, which would be 16, is held at 15. Attempt 1000
// checks that the limit also holds where plain doubling would long have overflowed.
TEST(RetryPause, GrowsFromOneSecondToFifteen) {
  std::vector<long> pauses;
  for (int attempt = 0; attempt < 8; ++attempt) pauses.push_back(vexo::retry_pause(attempt).count());
  EXPECT_EQ(pauses, (std::vector<long>{1, 2, 4, 8, 15, 15, 15, 15}));
  EXPECT_EQ(vexo::retry_pause(1000).count(), 15);
}

// The times are passed in, so a minute goes by without waiting.
TEST(RendererDeaths, ThreeWithinAMinuteStopTheReloads) {
  using namespace std::chrono_literals;
  vexo::RendererDeaths deaths;
  const auto start = vexo::RendererDeaths::Clock::now();
  EXPECT_FALSE(deaths.count_and_check(start));
  EXPECT_FALSE(deaths.count_and_check(start + 10s));
  // The first is more than a minute old by now: two within the minute.
  EXPECT_FALSE(deaths.count_and_check(start + 61s));
  // The deaths at 10 s, 61 s and 62 s all lie within the last 60 seconds, so this is the third.
  EXPECT_TRUE(deaths.count_and_check(start + 62s));
  EXPECT_TRUE(deaths.count_and_check(start + 63s));
  vexo::RendererDeaths spread;
  // With 31 seconds between deaths, the one before last is already 62 seconds old, so the count
  // within a minute never passes two, however many there are.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(spread.count_and_check(start + std::chrono::seconds(31 * i)));
}

}  // namespace
