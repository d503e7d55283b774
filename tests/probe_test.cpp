#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/probe.h"
#include "support/net/http_server.h"

namespace {

using namespace std::chrono_literals;
using vexo::ProbeFailure;
using vexo::ProbeOutcome;
using vexo::ProbeSuccess;
using vexo::probe_server;
using vexo::test::HttpRequest;
using vexo::test::HttpResponse;
using vexo::test::HttpServer;
using Clock = std::chrono::steady_clock;

class CurlEnvironment : public testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK); }
  void TearDown() override { curl_global_cleanup(); }
};
const auto* const curl_environment = testing::AddGlobalTestEnvironment(new CurlEnvironment);

// What the page would receive: "resolve <JSON as written>" or "rejeita <text>".
std::string seen_by_page(const ProbeOutcome& outcome) {
  if (const auto* success = std::get_if<ProbeSuccess>(&outcome)) return "resolve " + success->result.dump();
  return "rejeita " + std::get<ProbeFailure>(outcome).message;
}

std::string replace_all(std::string text, std::string_view placeholder, const std::string& value) {
  for (std::size_t at; (at = text.find(placeholder)) != std::string::npos;) text.replace(at, placeholder.size(), value);
  return text;
}

// Expected texts name the server under test as "{base}".
std::string with_base(std::string text, const std::string& base) { return replace_all(std::move(text), "{base}", base); }

struct TimedOutcome {
  std::string seen;
  std::chrono::milliseconds elapsed;
};

TimedOutcome timed_probe(const std::string& endereco) {
  const auto start = Clock::now();
  std::string seen = seen_by_page(probe_server(endereco));
  return {seen, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)};
}

// Anything but the deliberate stalls must come back well before the 3 s limit.
constexpr auto kPrompt = 2000ms;

HttpResponse json_answer(std::string body, int status = 200) {
  return HttpResponse{status, "application/json", std::move(body), {}};
}

std::string padded_to(std::string json, std::size_t size) {
  json.resize(size, ' ');
  return json;
}

std::string nested_papel(int depth) {
  return R"({"papel":)" + std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']') + "}";
}

// Cases of the tables below carry their own names, used for the test names and when printed.
template <class Case>
std::string case_name(const testing::TestParamInfo<Case>& param_info) {
  return param_info.param.name;
}

// ---------------------------------------------------------------------------------------------------------
// Answers a well-formed HTTP server can give.

struct AnswerCase {
  std::string name;
  HttpResponse response;
  std::string expected;
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

const std::string kNotAServer = "rejeita Isso não é um servidor Vexo.";

std::vector<AnswerCase> answer_cases() {
  return {
      {"Ingest", json_answer(R"({"papel":"ingest"})"), R"(resolve {"base":"{base}","papel":"ingest"})"},
      {"OtherRoleIsPassedOn", json_answer(R"({"papel":"gc"})"), R"(resolve {"base":"{base}","papel":"gc"})"},
      {"RoleCaseKept", json_answer(R"({"papel":"Ingest"})"), R"(resolve {"base":"{base}","papel":"Ingest"})"},
      {"NullRole", json_answer(R"({"papel":null})"), R"(resolve {"base":"{base}","papel":null})"},
      {"NumberRole", json_answer(R"({"papel":42.5})"), R"(resolve {"base":"{base}","papel":42.5})"},
      {"ObjectRoleKeepsMemberOrder", json_answer(R"({"papel":{"z":1,"a":[true]}})"),
       R"(resolve {"base":"{base}","papel":{"z":1,"a":[true]}})"},
      {"OtherMembersDropped", json_answer(R"({"versao":"2.1","papel":"ingest","base":"http://outro:1"})"),
       R"(resolve {"base":"{base}","papel":"ingest"})"},
      {"WhiteSpaceAround", json_answer(" \r\n\t{ \"papel\" : \"ingest\" }\n"),
       R"(resolve {"base":"{base}","papel":"ingest"})"},
      {"FollowedByLineBreak", json_answer("{\"papel\":\"ingest\"}\n"), R"(resolve {"base":"{base}","papel":"ingest"})"},
      {"FollowedByText", json_answer(R"({"papel":"ingest"} ok)"), kNotAServer},
      {"TwoValues", json_answer(R"({"papel":"ingest"}{"papel":"gc"})"), kNotAServer},
      {"ByteOrderMarkFirst", json_answer("\xEF\xBB\xBF{\"papel\":\"ingest\"}"), kNotAServer},
      {"EmptyBody", json_answer(""), kNotAServer},
      {"EmptyObject", json_answer("{}"), kNotAServer},
      {"Array", json_answer(R"([{"papel":"ingest"}])"), kNotAServer},
      {"LoneString", json_answer(R"("ingest")"), kNotAServer},
      {"RoleNameDiffersInCase", json_answer(R"({"Papel":"ingest"})"), kNotAServer},
      {"HtmlPage", HttpResponse{200, "text/html; charset=utf-8", "<!doctype html><title>Oi</title><p>Oi</p>", {}},
       kNotAServer},
      {"TruncatedJson", json_answer(R"({"papel":"ingest")"), kNotAServer},
      {"NestedTooDeep", json_answer(nested_papel(300)), kNotAServer},
      {"NestedDeepButAccepted", json_answer(nested_papel(100)),
       "resolve {\"base\":\"{base}\",\"papel\":" + std::string(100, '[') + std::string(100, ']') + "}"},
      {"NoContent", json_answer("", 204), kNotAServer},
      {"Status599", json_answer(R"({"papel":"ingest"})", 599),
       "rejeita O servidor não respondeu (o servidor respondeu com o status 599)."},
      {"Status600IsNoError", json_answer(R"({"papel":"ingest"})", 600),
       R"(resolve {"base":"{base}","papel":"ingest"})"},
      {"NotFound", HttpResponse{404, "text/plain", "não encontrado", {}},
       "rejeita O servidor não respondeu (o servidor respondeu com o status 404)."},
      {"ErrorStatusWithRoleBody", json_answer(R"({"papel":"ingest"})", 500),
       "rejeita O servidor não respondeu (o servidor respondeu com o status 500)."},
      {"BadUtf8AsTextIsRepaired", HttpResponse{200, "text/plain; charset=utf-8", "{\"papel\":\"in\xFFge\xE2\x82st\"}", {}},
       "resolve {\"base\":\"{base}\",\"papel\":\"in\uFFFDge\uFFFDst\"}"},
      {"BadUtf8AsUpperCaseText", HttpResponse{200, "TEXT/Plain", "{\"papel\":\"in\xC0gest\"}", {}},
       "resolve {\"base\":\"{base}\",\"papel\":\"in\uFFFDgest\"}"},
      {"BadUtf8AsJson", json_answer("{\"papel\":\"in\xFFgest\"}"), "rejeita a resposta não é texto UTF-8 válido"},
      {"BadUtf8WithoutMediaType", HttpResponse{200, "", "{\"papel\":\"in\xFFgest\"}", {}},
       "rejeita a resposta não é texto UTF-8 válido"},
      {"SurrogateAsJson", json_answer("{\"papel\":\"\xED\xA0\x80\"}"), "rejeita a resposta não é texto UTF-8 válido"},
      {"BodyOfExactly10MiB", json_answer(padded_to(R"({"papel":"ingest"})", 10485760)),
       R"(resolve {"base":"{base}","papel":"ingest"})"},
      {"BodyOver10MiB", json_answer(padded_to(R"({"papel":"ingest"})", 10485761)),
       "rejeita a resposta passa de 10 MiB"},
  };
}

class ProbeAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(ProbeAnswer, PageSeesExpectedOutcome) {
  HttpServer server;
  server.route("/api/papel", [response = GetParam().response](const HttpRequest&) { return response; });

  const TimedOutcome outcome = timed_probe(server.base());

  EXPECT_EQ(outcome.seen, with_base(GetParam().expected, server.base()));
  EXPECT_LT(outcome.elapsed, kPrompt);
  const std::vector<HttpRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/api/papel");
}

INSTANTIATE_TEST_SUITE_P(Answers, ProbeAnswer, testing::ValuesIn(answer_cases()),
                         case_name<AnswerCase>);

// ---------------------------------------------------------------------------------------------------------
// Answers that are not well-formed HTTP, or connections that break.

struct RawCase {
  std::string name;
  std::string bytes;  // sent as they are, then the connection is closed
  bool reset;         // close with a TCP reset instead of an orderly close
  std::string expected;
};

void PrintTo(const RawCase& c, std::ostream* out) { *out << c.name; }

const std::string kMalformed = "rejeita O servidor não respondeu (resposta HTTP malformada).";

std::vector<RawCase> raw_cases() {
  return {
      {"BadStatusCode", "HTTP/1.1 abc OK\r\nContent-Length: 2\r\n\r\n{}", false, kMalformed},
      {"StatusCodeOutOfRange", "HTTP/1.1 1000 OK\r\nContent-Length: 2\r\n\r\n{}", false, kMalformed},
      {"NoStatusLine", "{\"papel\":\"ingest\"}\r\n\r\n", false, kMalformed},
      {"UnknownVersion", "HTTP/7.0 200 OK\r\nContent-Length: 2\r\n\r\n{}", false, kMalformed},
      {"HeaderWithoutColon", "HTTP/1.1 200 OK\r\nbroken header\r\nContent-Length: 2\r\n\r\n{}", false, kMalformed},
      {"BadContentLength", "HTTP/1.1 200 OK\r\nContent-Length: muitos\r\n\r\n{}", false, kMalformed},
      {"ClosedWithoutAnswer", "", false,
       "rejeita O servidor não respondeu (o servidor fechou a conexão sem responder)."},
      {"ResetWithoutAnswer", "", true, "rejeita O servidor não respondeu (a conexão foi interrompida)."},
      {"HeadCutShort", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n", false, kMalformed},
      {"BodyCutShort", "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n{\"papel\":", false, "rejeita a resposta chegou incompleta"},
      {"BodyCutByReset", "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n{\"papel\":", true, "rejeita a conexão foi interrompida"},
      {"BrokenChunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false,
       "rejeita resposta HTTP malformada"},
      {"ChunkedAnswer", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n8\r\n{\"papel\"\r\n9\r\n:\"ingest\"\r\n1\r\n}\r\n0\r\n\r\n",
       false, R"(resolve {"base":"{base}","papel":"ingest"})"},
      {"AnswerEndedByClose", "HTTP/1.0 200 OK\r\n\r\n{\"papel\":\"ingest\"}", false,
       R"(resolve {"base":"{base}","papel":"ingest"})"},
      {"InterimHeadFirst", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 18\r\n\r\n{\"papel\":\"ingest\"}",
       false, R"(resolve {"base":"{base}","papel":"ingest"})"},
  };
}

void close_with_reset(int fd) {
  const linger abort_on_close{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
}

class ProbeRawAnswer : public testing::TestWithParam<RawCase> {};

TEST_P(ProbeRawAnswer, PageSeesExpectedOutcome) {
  HttpServer server;
  server.route_raw("/api/papel", [&](int fd, const HttpRequest&) {
    vexo::test::send_all(fd, GetParam().bytes);
    if (GetParam().reset) close_with_reset(fd);
  });

  const TimedOutcome outcome = timed_probe(server.base());

  EXPECT_EQ(outcome.seen, with_base(GetParam().expected, server.base()));
  EXPECT_LT(outcome.elapsed, kPrompt);
}

INSTANTIATE_TEST_SUITE_P(RawAnswers, ProbeRawAnswer, testing::ValuesIn(raw_cases()),
                         case_name<RawCase>);

// ---------------------------------------------------------------------------------------------------------
// Redirects.

// "/api/papel" redirects to "/r/1", which redirects to "/r/2", ..., and "/r/<hops>" answers the role.
void route_redirect_chain(HttpServer& server, int hops) {
  for (int i = 0; i < hops; ++i) {
    const std::string from = i == 0 ? "/api/papel" : "/r/" + std::to_string(i);
    const std::string to = "/r/" + std::to_string(i + 1);
    server.route(from, [to](const HttpRequest&) { return HttpResponse{302, "text/plain", "", {{"Location", to}}}; });
  }
  server.route(hops == 0 ? "/api/papel" : "/r/" + std::to_string(hops),
               [](const HttpRequest&) { return json_answer(R"({"papel":"ingest"})"); });
}

struct RedirectCase {
  std::string name;
  int hops;
  std::string expected;
};

void PrintTo(const RedirectCase& c, std::ostream* out) { *out << c.name; }

class ProbeRedirects : public testing::TestWithParam<RedirectCase> {};

TEST_P(ProbeRedirects, AtMostTenAreFollowed) {
  HttpServer server;
  route_redirect_chain(server, GetParam().hops);

  const TimedOutcome outcome = timed_probe(server.base());

  EXPECT_EQ(outcome.seen, with_base(GetParam().expected, server.base()));
  EXPECT_LT(outcome.elapsed, kPrompt);
}

INSTANTIATE_TEST_SUITE_P(
    Chains, ProbeRedirects,
    testing::Values(RedirectCase{"OneHop", 1, R"(resolve {"base":"{base}","papel":"ingest"})"},
                    RedirectCase{"TenHops", 10, R"(resolve {"base":"{base}","papel":"ingest"})"},
                    RedirectCase{"ElevenHops", 11, "rejeita O servidor não respondeu (mais de 10 redirecionamentos seguidos)."}),
    case_name<RedirectCase>);

TEST(ProbeRedirect, BaseStaysTheNormalisedArgumentAfterMovingToAnotherServer) {
  HttpServer target;
  target.route("/novo/papel", [](const HttpRequest&) { return json_answer(R"({"papel":"ingest"})"); });
  HttpServer server;
  server.route("/api/papel", [&](const HttpRequest&) {
    return HttpResponse{301, "text/html", "<p>mudou</p>", {{"Location", target.base() + "/novo/papel"}}};
  });

  // Typed with stray space and a trailing slash: the base is what normalisation makes of it.
  const std::string typed = "  127.0.0.1:" + std::to_string(server.port()) + "/ ";
  EXPECT_EQ(seen_by_page(probe_server(typed)), with_base(R"(resolve {"base":"{base}","papel":"ingest"})", server.base()));
  EXPECT_EQ(target.count("/novo/papel"), 1u);
}

TEST(ProbeRedirect, ToAnotherSchemeFailsTheRequestWithoutLeavingPlainHttp) {
  HttpServer elsewhere;
  const std::string authority = "127.0.0.1:" + std::to_string(elsewhere.port());
  for (const std::string& location : {"https://" + authority + "/api/papel", "ftp://" + authority + "/api/papel",
                                     std::string("file:///etc/hostname")}) {
    SCOPED_TRACE(location);
    HttpServer server;
    server.route("/api/papel",
                 [location](const HttpRequest&) { return HttpResponse{307, "text/plain", "", {{"Location", location}}}; });

    EXPECT_EQ(seen_by_page(probe_server(server.base())),
              "rejeita O servidor não respondeu (protocolo não suportado, apenas http).");
  }
  EXPECT_EQ(elsewhere.requests().size(), 0u);
}

// ---------------------------------------------------------------------------------------------------------
// Addresses that cannot be reached.

// A bound socket that does not listen: connecting to its port is refused at once.
class RefusingPort {
 public:
  RefusingPort() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      throw std::runtime_error("RefusingPort: no socket");
    port_ = ntohs(address.sin_port);
  }
  ~RefusingPort() { close(fd_); }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  std::uint16_t port() const { return port_; }

 private:
  int fd_;
  std::uint16_t port_ = 0;
};

struct AddressCase {
  std::string name;
  std::string endereco;  // "{port}" stands for a server answering a valid role, "{refused}" for a refusing port
  std::string expected;
  std::size_t requests_reaching_the_server = 0;
};

void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.name; }

constexpr char kBadCharacters[] =
    "Endereço inválido: use só letras sem acento, números e pontuação, sem espaços nem \"\\\".";

class ProbeAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(ProbeAddress, PageSeesExpectedOutcome) {
  HttpServer server;
  server.route("/api/papel", [](const HttpRequest&) { return json_answer(R"({"papel":"ingest"})"); });
  const RefusingPort refusing;
  const auto with_ports = [&](std::string text) {
    text = replace_all(std::move(text), "{port}", std::to_string(server.port()));
    return replace_all(std::move(text), "{refused}", std::to_string(refusing.port()));
  };
  const std::string endereco = with_ports(GetParam().endereco);

  const TimedOutcome outcome = timed_probe(endereco);

  EXPECT_EQ(outcome.seen, with_ports(with_base(GetParam().expected, server.base())));
  EXPECT_LT(outcome.elapsed, kPrompt);
  EXPECT_EQ(server.requests().size(), GetParam().requests_reaching_the_server);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ProbeAddress,
    testing::Values(
        AddressCase{"TypedWithoutScheme", " 127.0.0.1:{port}/ ", R"(resolve {"base":"{base}","papel":"ingest"})", 1},
        AddressCase{"SchemeInCapitals", "HTTP://127.0.0.1:{port}",
                    "rejeita Endereço inválido: o aplicativo só abre endereços http://."},
        AddressCase{"Https", "https://127.0.0.1:{port}",
                    "rejeita Endereço inválido: o aplicativo só abre endereços http://."},
        AddressCase{"Ftp", "ftp://127.0.0.1:{port}", "rejeita Endereço inválido: o aplicativo só abre endereços http://."},
        AddressCase{"RefusedPort", "127.0.0.1:{refused}", "rejeita O servidor não respondeu (conexão recusada)."},
        AddressCase{"Empty", "", "rejeita Endereço inválido: falta o nome ou o IP do servidor."},
        AddressCase{"WhiteSpaceOnly", " \u3000 ", "rejeita Endereço inválido: falta o nome ou o IP do servidor."},
        AddressCase{"SpaceWhereTheHostEnds", "127.0.0.1 /", "rejeita " + std::string(kBadCharacters)},
        AddressCase{"NulInside", std::string("127.0.0.1:{port}\0/x", 19), "rejeita " + std::string(kBadCharacters)},
        // Addresses that one URL reader takes for another server than the engine does: never probed.
        AddressCase{"ScriptWithUserName", "javascript:fetch(1)//@127.0.0.1:{port}/?a=://b",
                    "rejeita Endereço inválido: o aplicativo só abre endereços http://."},
        AddressCase{"BackslashBeforeAt", "127.0.0.2\\@127.0.0.1:{port}", "rejeita " + std::string(kBadCharacters)},
        AddressCase{"UserInformation", "operador@127.0.0.1:{port}",
                    "rejeita Endereço inválido: não use usuário, senha nem \"@\" antes do servidor."},
        AddressCase{"Query", "127.0.0.1:{port}/?x=1",
                    "rejeita Endereço inválido: não use \"?\" nem \"#\" no endereço do servidor."},
        AddressCase{"ShortIpv4", "127.1:{port}", "rejeita Endereço inválido: o nome ou o IP do servidor não é válido."},
        AddressCase{"HexadecimalIpv4", "0x7f.0.0.1:{port}",
                    "rejeita Endereço inválido: o nome ou o IP do servidor não é válido."},
        AddressCase{"PortWithLeadingZero", "127.0.0.1:0{port}",
                    "rejeita Endereço inválido: a porta deve ser um número de 1 a 65535."},
        AddressCase{"PortOutOfRange", "127.0.0.1:99999",
                    "rejeita Endereço inválido: a porta deve ser um número de 1 a 65535."},
        AddressCase{"EmptyPort", "127.0.0.1:", "rejeita Endereço inválido: a porta deve ser um número de 1 a 65535."},
        AddressCase{"DotSegment", "127.0.0.1:{port}/a/../b",
                    "rejeita Endereço inválido: o caminho depois do servidor não é válido."},
        AddressCase{"NonAsciiHost", "servidor\u00e7:{port}", "rejeita " + std::string(kBadCharacters)},
        AddressCase{"TrailingSpaceThatNormalisingAgainWouldDrop", "127.0.0.1:{port} /",
                    "rejeita " + std::string(kBadCharacters)}),
    case_name<AddressCase>);

// ---------------------------------------------------------------------------------------------------------
// The 3 s overall limit.

// Waits up to `delay` (less if the client hangs up or the server stops), then sends `bytes`.
HttpServer::RawHandler answer_after(std::chrono::milliseconds delay, std::string bytes) {
  return [delay, bytes = std::move(bytes)](int fd, const HttpRequest&) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(delay.count())) == 0) vexo::test::send_all(fd, bytes);
  };
}

void expect_near_time_limit(std::chrono::milliseconds elapsed) {
  EXPECT_GE(elapsed, 2500ms);
  EXPECT_LE(elapsed, 5000ms);
}

struct StallCase {
  std::string name;
  std::string bytes;  // sent before the server goes quiet, keeping the connection open
  std::string expected;
};

void PrintTo(const StallCase& c, std::ostream* out) { *out << c.name; }

class ProbeStall : public testing::TestWithParam<StallCase> {};

TEST_P(ProbeStall, EndsAtTheTimeLimit) {
  HttpServer server;
  server.route_raw("/api/papel", [&](int fd, const HttpRequest&) {
    vexo::test::send_all(fd, GetParam().bytes);
    vexo::test::hold_open(fd, server);
  });

  const TimedOutcome outcome = timed_probe(server.base());

  EXPECT_EQ(outcome.seen, GetParam().expected);
  expect_near_time_limit(outcome.elapsed);
}

INSTANTIATE_TEST_SUITE_P(
    Stalls, ProbeStall,
    testing::Values(
        StallCase{"NeverAnswers", "", "rejeita O servidor não respondeu (tempo limite de 3 s esgotado)."},
        StallCase{"HalfAStatusLine", "HTTP/1.1 2", "rejeita O servidor não respondeu (tempo limite de 3 s esgotado)."},
        // The head of a redirect is not the answer: the request has not been answered yet.
        StallCase{"RedirectHeadThenStall", "HTTP/1.1 302 Found\r\nLocation: /r/1\r\nContent-Length: 9\r\n\r\nmu",
                  "rejeita O servidor não respondeu (tempo limite de 3 s esgotado)."},
        // Once the final head is in, what goes wrong is reading the body: its description stands alone.
        StallCase{"HeadThenStall", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 40\r\n\r\n{\"pa",
                  "rejeita tempo limite de 3 s esgotado"},
        StallCase{"InterimHeadThenStall", "HTTP/1.1 100 Continue\r\n\r\n",
                  "rejeita O servidor não respondeu (tempo limite de 3 s esgotado)."}),
    case_name<StallCase>);

TEST(ProbeTimeLimit, CoversEveryRedirectStepTogether) {
  // Each step alone stays well inside 3 s; together they do not.
  HttpServer server;
  server.route_raw("/api/papel", answer_after(1800ms, "HTTP/1.1 302 Found\r\nLocation: /r/1\r\nContent-Length: 0\r\n\r\n"));
  server.route_raw("/r/1", answer_after(1800ms, "HTTP/1.1 200 OK\r\nContent-Length: 18\r\n\r\n{\"papel\":\"ingest\"}"));

  const TimedOutcome outcome = timed_probe(server.base());

  EXPECT_EQ(outcome.seen, "rejeita O servidor não respondeu (tempo limite de 3 s esgotado).");
  expect_near_time_limit(outcome.elapsed);
  EXPECT_EQ(server.count("/r/1"), 1u);
}

// ---------------------------------------------------------------------------------------------------------
// Several probes at once, as the host runs them on worker threads.

TEST(ProbeConcurrency, ProbesRunInParallelAndKeepTheirOwnAnswers) {
  HttpServer stalled;
  stalled.route_raw("/api/papel", [&](int fd, const HttpRequest&) { vexo::test::hold_open(fd, stalled); });
  const std::vector<std::string> roles = {"playout", "ingest", "gc", "mam", "a", "b", "c", "d"};
  std::vector<std::unique_ptr<HttpServer>> servers;
  for (const std::string& role : roles) {
    auto& server = *servers.emplace_back(std::make_unique<HttpServer>());
    server.route("/api/papel", [role](const HttpRequest&) { return json_answer(R"({"papel":")" + role + "\"}"); });
  }

  auto slow = std::async(std::launch::async, [&] { return seen_by_page(probe_server(stalled.base())); });
  ASSERT_TRUE(stalled.wait_for("/api/papel", 1, 2s));
  const auto start = Clock::now();
  std::vector<std::future<std::string>> quick;
  for (const auto& server : servers) {
    quick.push_back(std::async(std::launch::async, [&server] { return seen_by_page(probe_server(server->base())); }));
  }
  for (std::size_t i = 0; i < roles.size(); ++i) {
    EXPECT_EQ(quick[i].get(), R"(resolve {"base":")" + servers[i]->base() + R"(","papel":")" + roles[i] + "\"}");
  }
  EXPECT_LT(Clock::now() - start, kPrompt);  // not queued behind the stalled probe
  EXPECT_EQ(slow.get(), "rejeita O servidor não respondeu (tempo limite de 3 s esgotado).");
}

}  // namespace
