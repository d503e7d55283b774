/*
 * Runs probe_server against local HTTP servers and compares, word for word, what the page would
 * see: a resolved JSON value or a Portuguese rejection. Most cases are table rows: a test routes
 * the row's answer at /api/papel, times one probe, puts the server's address in place of {base},
 * then compares text and elapsed time. Raw handlers write straight to the socket for answers that
 * are broken, stalled or endless. Other tests call the JSON reader or the failure texts directly,
 * to measure processor time or go through libcurl's codes. Ending all exchanges can't be undone,
 * so that test runs in a forked child.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/http_failure_text.h"
#include "core/http_get.h"
#include "core/probe.h"
#include "core/probe_answer.h"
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

// Initialises libcurl once, before any test starts worker threads that use it.
class CurlEnvironment : public testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK); }
  void TearDown() override { curl_global_cleanup(); }
};
// Static initialisation registers the environment before the tests run; GoogleTest takes ownership
// of the object.
const auto* const curl_environment = testing::AddGlobalTestEnvironment(new CurlEnvironment);

// What the page would receive: "resolve <JSON as written>" or "rejeita <text>".
std::string seen_by_page(const ProbeOutcome& outcome) {
  // dump() writes compact JSON with the members in their stored order, so the expected texts check
  // member order and number format as well as values.
  if (const auto* success = std::get_if<ProbeSuccess>(&outcome)) return "resolve " + success->result.dump();
  return "rejeita " + std::get<ProbeFailure>(outcome).message;
}

std::string replace_all(std::string text, std::string_view placeholder, const std::string& value) {
  // Each search starts again at the beginning, so `value` must not contain the placeholder or the
  // loop would never end. The ports and base addresses put in here don't.
  for (std::size_t at; (at = text.find(placeholder)) != std::string::npos;) text.replace(at, placeholder.size(), value);
  return text;
}

// Expected texts name the server under test as "{base}".
std::string with_base(std::string text, const std::string& base) { return replace_all(std::move(text), "{base}", base); }

struct TimedOutcome {
  std::string seen;
  std::chrono::milliseconds elapsed;
};

// The time covers the whole call, including the check of the address, so addresses rejected
// without a request are timed too. It is cut to whole milliseconds.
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

// White space after the value is valid JSON, so the body grows without changing its meaning.
// `size` must be at least the length of `json`, or the text is cut.
std::string padded_to(std::string json, std::size_t size) {
  json.resize(size, ' ');
  return json;
}

// {"papel": <depth arrays around `inner`>}
std::string nested_papel(int depth, std::string_view inner = "") {
  // A depth of 2 around "1" gives {"papel":[[1]]}. The object adds one more container around the
  // arrays, which is why the limit cases below speak of 256 and 257.
  return R"({"papel":)" + std::string(static_cast<std::size_t>(depth), '[') + std::string(inner) +
         std::string(static_cast<std::size_t>(depth), ']') + "}";
}

// Cases of the tables below carry their own names, used for the test names and when printed.
template <class Case>
std::string case_name(const testing::TestParamInfo<Case>& param_info) {
  // GoogleTest accepts just letters, digits and underscores here, and a name may appear once in
  // its table.
  return param_info.param.name;
}

// ---------------------------------------------------------------------------------------------------------
// Answers a well-formed HTTP server can give.

struct AnswerCase {
  std::string name;
  HttpResponse response;
  std::string expected;
};

// GoogleTest finds this function by the type of its argument. Without it, a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

// The text for an answer that arrives whole with an accepted status but is not a JSON object with
// a "papel" member. The reader's limits on depth and time end in the same text.
const std::string kNotAServer = "rejeita Isso não é um servidor Vexo.";

// Several rows come in pairs around a limit: status 599 is an error and 600 is not; 10485760 bytes
// (10 * 1024 * 1024) are read and one more is refused. The rows with a NUL byte give their length,
// because a string built from a plain literal would stop at it: the object has 18 characters, so
// 19 takes in the NUL and 25 also "<html>".
std::vector<AnswerCase> answer_cases() {
  // For depth, count the containers around the innermost item. With 256 arrays, the last one has
  // the object and 255 arrays around it, 256 in all, and passes; a 1 inside it would have 257. For
  // broken UTF-8, the media type decides: under text/plain each broken sequence becomes U+FFFD, so
  // a lone FF and the cut-off E2 82 give one mark each, while under application/json or no type
  // the answer is rejected.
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
      // At most 256 containers around any value or member name: 256 arrays inside the answer's object
      // are allowed, a value inside the innermost one is not.
      {"NestedToTheLimit", json_answer(nested_papel(256)),
       "resolve {\"base\":\"{base}\",\"papel\":" + std::string(256, '[') + std::string(256, ']') + "}"},
      {"NestedOnePastTheLimit", json_answer(nested_papel(257)), kNotAServer},
      {"ValueInsideTheDeepestAllowed", json_answer(nested_papel(255, "1")),
       "resolve {\"base\":\"{base}\",\"papel\":" + std::string(255, '[') + "1" + std::string(255, ']') + "}"},
      {"ValueOnePastTheLimit", json_answer(nested_papel(256, "1")), kNotAServer},
      {"MemberNameOnePastTheLimit", json_answer(nested_papel(255, R"({"k":1})")), kNotAServer},
      {"DeepOtherMemberCountsToo", json_answer(R"({"x":)" + std::string(257, '[') + std::string(257, ']') + R"(,"papel":1})"),
       kNotAServer},
      // A repeated name keeps the place of its first appearance and the value of its last.
      {"RepeatedRoleTakesTheLastValue", json_answer(R"({"papel":"gc","papel":"ingest"})"),
       R"(resolve {"base":"{base}","papel":"ingest"})"},
      {"RepeatedMemberInsideRoleKeepsItsFirstPlace", json_answer(R"({"papel":{"a":{"x":1},"b":2,"a":[5],"c":{"d":1,"d":2}}})"),
       R"(resolve {"base":"{base}","papel":{"a":[5],"b":2,"c":{"d":2}}})"},
      {"NumbersAsTheReaderTakesThem", json_answer(R"({"papel":[-0.0,1.0E2,12345678901234567890,-7,0.5]})"),
       R"(resolve {"base":"{base}","papel":[-0.0,100.0,12345678901234567890,-7,0.5]})"},
      {"NumberTooLargeForADouble", json_answer(R"({"papel":1e400})"), kNotAServer},
      // A NUL byte is never JSON, not even after the value.
      {"NulAfterTheValue", json_answer(std::string("{\"papel\":\"ingest\"}\0", 19)), kNotAServer},
      {"NulThenAPage", json_answer(std::string("{\"papel\":\"ingest\"}\0<html>", 25)), kNotAServer},
      {"NoContent", json_answer("", 204), kNotAServer},
      {"Status599", json_answer(R"({"papel":"ingest"})", 599),
       "rejeita O servidor respondeu com erro (status HTTP 599)."},
      {"Status600IsNoError", json_answer(R"({"papel":"ingest"})", 600),
       R"(resolve {"base":"{base}","papel":"ingest"})"},
      {"NotFound", HttpResponse{404, "text/plain", "não encontrado", {}},
       "rejeita O servidor respondeu com erro (status HTTP 404)."},
      {"ErrorStatusWithRoleBody", json_answer(R"({"papel":"ingest"})", 500),
       "rejeita O servidor respondeu com erro (status HTTP 500)."},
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

// The fixture holds nothing: each case creates its own server, so requests and connections can't
// carry over from one row to the next.
class ProbeAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(ProbeAnswer, PageSeesExpectedOutcome) {
  HttpServer server;
  // The response is copied into the handler, which then doesn't depend on the test parameter.
  server.route("/api/papel", [response = GetParam().response](const HttpRequest&) { return response; });

  const TimedOutcome outcome = timed_probe(server.base());

  EXPECT_EQ(outcome.seen, with_base(GetParam().expected, server.base()));
  EXPECT_LT(outcome.elapsed, kPrompt);
  const std::vector<HttpRequest> requests = server.requests();
  // Exactly one request shows that the probe doesn't repeat a failed attempt. It is an ASSERT
  // because the lines below index the first element.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/api/papel");
}

// The row's name ends the test's name, as in Answers/ProbeAnswer.PageSeesExpectedOutcome/NullRole,
// so a single row can be picked with a filter.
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

// "O servidor não respondeu (...)" wraps the reason when the exchange fails before the final head
// is complete. A failure in the body gives the reason alone, as in the BrokenChunks row.
const std::string kMalformed = "rejeita O servidor não respondeu (resposta HTTP malformada).";

// The announced lengths decide what a row tests. BodyCutShort announces 40 bytes and sends 9, so
// the answer is incomplete. ChunkedAnswer sends chunks of 8, 9 and 1 bytes, which join to the 18
// bytes of the role object. AnswerEndedByClose announces no length under HTTP/1.0, so there the
// close is the proper end of the body.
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
      // libcurl follows a 3xx only when its Location has more than white space (any of the six ASCII
      // ones); otherwise that response is the answer and its body is read like any other.
      {"LocationOnlyAVerticalTab",
       "HTTP/1.1 302 Found\r\nLocation: \v\r\nContent-Type: application/json\r\nContent-Length: 18\r\n\r\n{\"papel\":\"ingest\"}",
       false, R"(resolve {"base":"{base}","papel":"ingest"})"},
      {"LocationOnlyWhiteSpace",
       "HTTP/1.1 301 Moved\r\nLocation:\f \t\v\r\nContent-Length: 18\r\n\r\n{\"papel\":\"ingest\"}", false,
       R"(resolve {"base":"{base}","papel":"ingest"})"},
      // libcurl refuses a header line over 100 KiB with its out-of-memory code.
      {"HeaderLineOver100KiB", "HTTP/1.1 200 OK\r\nX-Longo: " + std::string(150000, 'a') + "\r\nContent-Length: 2\r\n\r\n{}",
       false, "rejeita O servidor não respondeu (linha de cabeçalho longa demais ou memória insuficiente)."},
      // The first Location with a value is followed (here to a path the server does not have).
      {"EmptyLocationThenAUsableOne",
       "HTTP/1.1 302 Found\r\nLocation: \v\r\nLocation: /r/1\r\nContent-Length: 18\r\n\r\n{\"papel\":\"ingest\"}", false,
       "rejeita O servidor respondeu com erro (status HTTP 404)."},
      {"UsableLocationThenAnEmptyOne",
       "HTTP/1.1 302 Found\r\nLocation: /r/1\r\nLocation: \r\nContent-Length: 18\r\n\r\n{\"papel\":\"ingest\"}", false,
       "rejeita O servidor respondeu com erro (status HTTP 404)."},
      {"RedirectWithoutLocationIsAPage", "HTTP/1.1 302 Found\r\nContent-Length: 12\r\n\r\n<p>mudou</p>", false,
       kNotAServer},
  };
}

// Lingering switched on with a time of 0 makes a later close() drop the connection with a TCP
// reset. This call itself closes nothing.
void close_with_reset(int fd) {
  const linger abort_on_close{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
}

class ProbeRawAnswer : public testing::TestWithParam<RawCase> {};

TEST_P(ProbeRawAnswer, PageSeesExpectedOutcome) {
  HttpServer server;
  server.route_raw("/api/papel", [&](int fd, const HttpRequest&) {
    vexo::test::send_all(fd, GetParam().bytes);
    // Set after the bytes are handed over; it takes effect when the connection is closed after the
    // handler returns.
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
  // With 2 hops, "/api/papel" leads to "/r/1", and that to "/r/2", which answers the role. With 0
  // hops the loop adds nothing and "/api/papel" answers by itself.
  for (int i = 0; i < hops; ++i) {
    const std::string from = i == 0 ? "/api/papel" : "/r/" + std::to_string(i);
    const std::string to = "/r/" + std::to_string(i + 1);
    // `to` is captured by value, since the loop variable is gone by the time a request arrives.
    server.route(from, [to](const HttpRequest&) { return HttpResponse{302, "text/plain", "", {{"Location", to}}}; });
  }
  server.route(hops == 0 ? "/api/papel" : "/r/" + std::to_string(hops),
               [](const HttpRequest&) { return json_answer(R"({"papel":"ingest"})"); });
}

struct RedirectCase {
  std::string name;
  // Redirect responses before the role is answered, so the server sees one request more than this
  // when the whole chain is followed.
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

// Ten and eleven hops stand on either side of the limit: ten Locations are followed and the
// eleventh is refused, even though the route behind it would answer the role.
INSTANTIATE_TEST_SUITE_P(
    Chains, ProbeRedirects,
    testing::Values(RedirectCase{"OneHop", 1, R"(resolve {"base":"{base}","papel":"ingest"})"},
                    RedirectCase{"TenHops", 10, R"(resolve {"base":"{base}","papel":"ingest"})"},
                    RedirectCase{"ElevenHops", 11, "rejeita O servidor não respondeu (mais de 10 redirecionamentos seguidos)."}),
    case_name<RedirectCase>);

TEST(ProbeRedirect, BaseStaysTheNormalisedArgumentAfterMovingToAnotherServer) {
  // Declared before `server`, whose handler refers to it, so it is destroyed after that handler
  // can no longer run.
  HttpServer target;
  target.route("/novo/papel", [](const HttpRequest&) { return json_answer(R"({"papel":"ingest"})"); });
  HttpServer server;
  server.route("/api/papel", [&](const HttpRequest&) {
    return HttpResponse{301, "text/html", "<p>mudou</p>", {{"Location", target.base() + "/novo/papel"}}};
  });

  // Typed with stray space and a trailing slash: the base is what normalisation makes of it.
  const std::string typed = "  127.0.0.1:" + std::to_string(server.port()) + "/ ";
  // The outcome carries the address of the first server, without the spaces and the slash, though
  // the role came from the second one.
  EXPECT_EQ(seen_by_page(probe_server(typed)), with_base(R"(resolve {"base":"{base}","papel":"ingest"})", server.base()));
  // Shows that the role really came through the redirect.
  EXPECT_EQ(target.count("/novo/papel"), 1u);
}

TEST(ProbeRedirect, ToAnotherSchemeFailsTheRequestWithoutLeavingPlainHttp) {
  HttpServer elsewhere;
  // The port belongs to a running server, so a failure can't be put down to a refused connection.
  const std::string authority = "127.0.0.1:" + std::to_string(elsewhere.port());
  // The elements of a braced list must share one type, hence the explicit std::string around the
  // literal.
  for (const std::string& location : {"https://" + authority + "/api/papel", "ftp://" + authority + "/api/papel",
                                     std::string("file:///etc/hostname")}) {
    // Names the Location in a failure message, since the three rounds share the same checks.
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
  // The port is left at 0, so the kernel picks a free one; getsockname then tells which. The
  // constructor throws if one of the three calls fails, so an existing object has a usable port.
  RefusingPort() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      throw std::runtime_error("RefusingPort: no socket");
    // The address holds the port in network byte order.
    port_ = ntohs(address.sin_port);
  }
  // The socket stays open for the object's lifetime, which keeps the port taken: no other program
  // can start listening on it during the test.
  ~RefusingPort() { close(fd_); }
  // A copy would close the same descriptor a second time.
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
  // The default of 0 is a check of its own: a rejected address must not send even one request to
  // the server.
  std::size_t requests_reaching_the_server = 0;
};

void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.name; }

constexpr char kBadCharacters[] =
    "Endereço inválido: use só letras sem acento, números e pontuação, sem espaços nem \"\\\".";

class ProbeAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(ProbeAddress, PageSeesExpectedOutcome) {
  HttpServer server;
  server.route("/api/papel", [](const HttpRequest&) { return json_answer(R"({"papel":"ingest"})"); });
  // Lives until the end of the test, so its port goes on refusing while the probe runs.
  const RefusingPort refusing;
  // Used for the address and for the expected text. A text without the placeholders comes back as
  // it was.
  const auto with_ports = [&](std::string text) {
    text = replace_all(std::move(text), "{port}", std::to_string(server.port()));
    return replace_all(std::move(text), "{refused}", std::to_string(refusing.port()));
  };
  const std::string endereco = with_ports(GetParam().endereco);

  const TimedOutcome outcome = timed_probe(endereco);

  // The expected text is compared in full, so a rejection for the wrong reason fails as well.
  EXPECT_EQ(outcome.seen, with_ports(with_base(GetParam().expected, server.base())));
  EXPECT_LT(outcome.elapsed, kPrompt);
  // A text saying that the address was rejected would not prove that nothing was sent; the
  // server's own record does.
  EXPECT_EQ(server.requests().size(), GetParam().requests_reaching_the_server);
}

// NulInside gives its length because of the NUL: 16 characters up to the closing brace, the NUL
// and "/x" make 19. PortWithLeadingZero turns a port such as 40000 into 040000, which is refused
// although its value is in range. WhiteSpaceOnly includes U+3000, so an address of that and plain
// spaces counts as empty. In the last row, dropping the final slash leaves a space at the end; the
// address must be refused then, not trimmed a second time.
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
  // The bytes are moved into the returned handler, which outlives this call and can run more than
  // once.
  return [delay, bytes = std::move(bytes)](int fd, const HttpRequest&) {
    pollfd entry{fd, POLLIN, 0};
    // poll returns 0 when the delay passes with nothing to read, and then the bytes go out. The
    // client has already sent its request, so the socket becomes readable when the connection
    // ends; poll then returns early with 1 and nothing is sent.
    if (poll(&entry, 1, static_cast<int>(delay.count())) == 0) vexo::test::send_all(fd, bytes);
  };
}

// Around the limit of 3 s: at least 2.5 s shows that the probe went on waiting, at most 5 s that
// it did give up.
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
    // Returning from the handler would close the connection, and the case would test a cut answer
    // instead of a silent one.
    vexo::test::hold_open(fd, server);
  });

  const TimedOutcome outcome = timed_probe(server.base());

  // Compared without filling in an address: each text in this table is a rejection that names
  // none.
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
  // This step ends after 1.8 s, and the next would end after 3.6 s. A limit counted anew for each
  // step would let both through; one limit for the exchange runs out at 3 s, during the second.
  server.route_raw("/api/papel", answer_after(1800ms, "HTTP/1.1 302 Found\r\nLocation: /r/1\r\nContent-Length: 0\r\n\r\n"));
  server.route_raw("/r/1", answer_after(1800ms, "HTTP/1.1 200 OK\r\nContent-Length: 18\r\n\r\n{\"papel\":\"ingest\"}"));

  const TimedOutcome outcome = timed_probe(server.base());

  EXPECT_EQ(outcome.seen, "rejeita O servidor não respondeu (tempo limite de 3 s esgotado).");
  expect_near_time_limit(outcome.elapsed);
  // Proves that the first step was completed and the time ran out in the second.
  EXPECT_EQ(server.count("/r/1"), 1u);
}

// ---------------------------------------------------------------------------------------------------------
// Answers built to cost the reader time or memory: each settles well inside the limit.

// {"papel":[{},{},…]}, padded with spaces to exactly `size` bytes.
std::string array_of_empty_objects(std::size_t size) {
  // The text starts with 12 bytes. Each round adds 3 as long as 2 are left for the closing "]}",
  // and spaces fill the rest. For 10485760 bytes that makes 3495249 objects and 2 spaces. `size`
  // must be at least 14.
  std::string text = R"({"papel":[{})";
  text.reserve(size);
  while (text.size() + 3 + 2 <= size) text += ",{}";
  text += "]}";
  text.resize(size, ' ');
  return text;
}

// A distinct short member name for each number, with no character that needs escaping.
std::string member_name(std::size_t n) {
  // Writes n in base 52 with the lowest digit first, A to Z and then a to z. Number 0 gives "A",
  // 51 gives "z" and 52 gives "AB". The extra 6 skips the characters between "Z" and "a", one of
  // which is the backslash.
  std::string name;
  // The loop runs at least once, so that 0 also gets a name.
  do {
    name += static_cast<char>('A' + n % 52 + (n % 52 >= 26 ? 6 : 0));
    n /= 52;
  } while (n != 0);
  return name;
}

std::string object_of_members(std::size_t count) {
  std::string text = "{";
  // A count of 2 gives {"A":0,"B":1}. The values repeat from 0 to 9, so the value expected for any
  // member is the last digit of its number.
  for (std::size_t i = 0; i < count; ++i) text += (i ? ",\"" : "\"") + member_name(i) + "\":" + std::to_string(i % 10);
  return text + "}";
}

// Processor time of this thread: what the reading itself costs, however busy the machine is.
std::chrono::milliseconds thread_cpu_time() {
  // Counts the calling thread alone, so it measures the reader as long as the reading is done on
  // the thread that calls it.
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::milliseconds(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// Reads `text` with a deadline far away, so that only the cost of reading is measured.
vexo::ProbeOutcome read_timed(const std::string& text, std::chrono::milliseconds& cpu) {
  // The two clock readings enclose nothing but the reader: the text is built beforehand, and
  // turning the outcome into text comes after.
  const auto start = thread_cpu_time();
  vexo::ProbeOutcome outcome = vexo::read_probe_answer("http://x", text, Clock::now() + 60s);
  cpu = thread_cpu_time() - start;
  return outcome;
}

// A quadratic reader took 27 s for 400 KB of these; a linear one takes well under a second for 10 MiB
// (several times that under AddressSanitizer, which checks every access).
#if defined(__SANITIZE_ADDRESS__)
constexpr auto kLinearReading = 8000ms;
#else
constexpr auto kLinearReading = 1500ms;
#endif

TEST(ProbeCostlyAnswer, TenMiBOfEmptyObjectsAreReadInLinearTime) {
  const std::string body = array_of_empty_objects(10485760);
  // The size is part of the case: this is the largest body a probe accepts.
  ASSERT_EQ(body.size(), 10485760u);
  std::chrono::milliseconds cpu{};
  const ProbeOutcome outcome = read_timed(body, cpu);
  // Goes into the test report even when the test passes, so a slow drift can be seen before the
  // limit is reached.
  RecordProperty("cpu_ms", static_cast<int>(cpu.count()));
  const auto* success = std::get_if<ProbeSuccess>(&outcome);
  ASSERT_NE(success, nullptr) << seen_by_page(outcome);
  // Each "{" in the body opens one element, apart from the first, which opens the answer itself.
  EXPECT_EQ(success->result["papel"].size(), static_cast<std::size_t>(std::count(body.begin(), body.end(), '{')) - 1);
  // The last element shows that the array was read to its end.
  EXPECT_EQ(success->result["papel"].back(), nlohmann::ordered_json::object());
  EXPECT_LT(cpu, kLinearReading);
}

TEST(ProbeCostlyAnswer, AMillionMembersAreReadInLinearTimeAndInOrder) {
  constexpr std::size_t kMembers = 1000000;
  // Numbers below a million give names of at most four letters, so none can be equal to "papel" in
  // the second text.
  const std::string members = object_of_members(kMembers);
  // Once as the role, once beside it: both are read in linear time.
  std::chrono::milliseconds cpu{}, cpu_beside{};
  const ProbeOutcome outcome = read_timed(R"({"papel":)" + members + "}", cpu);
  // Drops the closing brace and puts the role after the other members: {"A":0} becomes
  // {"A":0,"papel":"ingest"}. The million members must be read and left out of the outcome.
  const std::string beside = seen_by_page(read_timed(members.substr(0, members.size() - 1) + R"(,"papel":"ingest"})", cpu_beside));
  RecordProperty("cpu_ms", static_cast<int>(cpu.count()));
  RecordProperty("cpu_beside_ms", static_cast<int>(cpu_beside.count()));
  const auto* success = std::get_if<ProbeSuccess>(&outcome);
  ASSERT_NE(success, nullptr) << seen_by_page(outcome);
  const auto& papel = success->result["papel"];
  // The names are distinct, so a smaller size would mean that members were lost or merged. The
  // lookups below rely on the members being there.
  ASSERT_EQ(papel.size(), kMembers);
  EXPECT_EQ(papel.begin().key(), member_name(0));
  // The first and last names together show that the order of the text was kept.
  EXPECT_EQ((--papel.end()).key(), member_name(kMembers - 1));
  // 123457 ends in 7, the value that object_of_members gave it. ordered_json finds a name by going
  // through its members, so a single one is looked up rather than all of them.
  EXPECT_EQ(papel[member_name(123457)], 7);
  EXPECT_LT(cpu, kLinearReading);
  EXPECT_EQ(beside, R"(resolve {"base":"http://x","papel":"ingest"})");
  EXPECT_LT(cpu_beside, kLinearReading);
}

// The whole probe of such an answer, through a real server: it resolves well before its 3 s.
TEST(ProbeCostlyAnswer, TheWholeProbeOfALargeAnswerResolves) {
  // Declared before the server, because the handler refers to it. The size is 1 MiB, a tenth of
  // what a body may have.
  const std::string body = array_of_empty_objects(1048576);
  HttpServer server;
  server.route("/api/papel", [&](const HttpRequest&) { return json_answer(body); });
  EXPECT_TRUE(std::holds_alternative<ProbeSuccess>(probe_server(server.base())));
}

// The reader gives up past its deadline, whatever the answer.
TEST(ProbeCostlyAnswer, ReadingStopsAtItsDeadline) {
  const std::string text = array_of_empty_objects(1048576);
  // The deadline has already passed when the call starts, so the result doesn't depend on the
  // speed of the machine.
  const auto late = vexo::read_probe_answer("http://x", text, Clock::now() - 1ms);
  EXPECT_EQ(seen_by_page(late), kNotAServer);
  // The same text with time to spare is accepted, which shows that the deadline alone caused the
  // rejection above.
  const auto in_time = vexo::read_probe_answer("http://x", text, Clock::now() + 60s);
  EXPECT_TRUE(std::holds_alternative<ProbeSuccess>(in_time));
}

// ---------------------------------------------------------------------------------------------------------
// Header lines of every response of the exchange, trailers included, count against 256 KiB together.

constexpr std::size_t kHeadLimit = 256 * 1024;
// Its length, 18 bytes, is written out again as the Content-Length in role_head and as the chunk
// size 12, in hexadecimal, in kRoleChunks. All three must change together.
const std::string kRoleBody = R"({"papel":"ingest"})";

// `first_lines` (a status line and headers), then filler header lines, then the blank line: `size`
// bytes in all.
std::string head_of_size(std::string first_lines, std::size_t size) {
  // 14 characters for the name, colon and space, one "a", and 2 for the line break. The 16 below
  // is the same line without the "a".
  constexpr std::size_t kShortest = 17;  // "X-Enchimento: a\r\n"
  // The 2 is the blank line at the end. `size` must leave either nothing or at least kShortest for
  // the filler; with less room the unsigned subtractions would wrap around.
  std::size_t remaining = size - first_lines.size() - 2;
  while (remaining > 0) {
    std::size_t length = std::min<std::size_t>(remaining, 1000);
    // Keeps the last line from becoming too short. With 1010 bytes to go, a line of 1000 would
    // leave 10, too few for a header line, so this one takes 993 and the last one 17.
    if (remaining != length && remaining - length < kShortest) length = remaining - kShortest;
    first_lines += "X-Enchimento: " + std::string(length - 16, 'a') + "\r\n";
    remaining -= length;
  }
  return first_lines + "\r\n";
}

// `size` counts the head alone, up to and including its blank line; the caller adds the body of 18
// bytes.
std::string role_head(std::size_t size) {
  return head_of_size("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 18\r\n", size);
}

// The fixed lines and the blank line take 79 bytes, so the smallest size used here, 200, leaves
// 121 for filler.
std::string chunked_role_head(std::size_t size) {
  return head_of_size("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n", size);
}

// The role as one chunk, then the last-chunk line; trailers and the blank line are up to the caller.
const std::string kRoleChunks = "12\r\n" + kRoleBody + "\r\n0\r\n";

// Trailer lines of `size` bytes in all, then the blank line that ends them (libcurl hands that one
// over to no one, so it does not count).
std::string trailers_of_size(std::size_t size) { return head_of_size("", size + 2); }

// Used in two ways: in brackets after "O servidor não respondeu" when a head goes over the limit,
// and alone when a trailer does, since by then the answer has begun.
const std::string kHeadTooLarge = "o cabeçalho da resposta passa de 256 KiB";

// Peak resident memory of this process, in bytes.
std::size_t peak_resident_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The line gives kibibytes, as in "VmHWM: 5120 kB". stoul skips the blanks before the number
    // and stops at the unit; the factor turns it into bytes.
    if (line.starts_with("VmHWM:")) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}

struct HeadCase {
  std::string name;
  // The whole exchange as it goes over the connection, so interim heads, chunks and trailers are
  // under the control of the row.
  std::string bytes;
  std::string expected;
};

void PrintTo(const HeadCase& c, std::ostream* out) { *out << c.name; }

class ProbeHeadLimit : public testing::TestWithParam<HeadCase> {};

TEST_P(ProbeHeadLimit, PageSeesExpectedOutcome) {
  HttpServer server;
  server.route_raw("/api/papel", [&](int fd, const HttpRequest&) { vexo::test::send_all(fd, GetParam().bytes); });

  const TimedOutcome outcome = timed_probe(server.base());

  EXPECT_EQ(outcome.seen, with_base(GetParam().expected, server.base()));
  EXPECT_LT(outcome.elapsed, kPrompt);
}

// The limit is 262144 bytes, and a head of exactly that size passes. In the rows with two parts,
// the first takes 200000, which leaves 62144: that much in trailers is still accepted, and 62145
// is one byte too many, in an interim response as much as in trailers.
INSTANTIATE_TEST_SUITE_P(
    Heads, ProbeHeadLimit,
    testing::Values(
        HeadCase{"AtTheLimit", role_head(kHeadLimit) + kRoleBody, R"(resolve {"base":"{base}","papel":"ingest"})"},
        HeadCase{"OneByteOver", role_head(kHeadLimit + 1) + kRoleBody,
                 "rejeita O servidor não respondeu (" + kHeadTooLarge + ")."},
        HeadCase{"InterimHeadCounts",
                 head_of_size("HTTP/1.1 100 Continue\r\n", 200000) + role_head(kHeadLimit - 200000 + 1) + kRoleBody,
                 "rejeita O servidor não respondeu (" + kHeadTooLarge + ")."},
        HeadCase{"TrailersAtTheLimit", chunked_role_head(200000) + kRoleChunks + trailers_of_size(kHeadLimit - 200000),
                 R"(resolve {"base":"{base}","papel":"ingest"})"},
        // Trailers come after the answer's body: what goes wrong is reading it.
        HeadCase{"TrailersOneByteOver",
                 chunked_role_head(200000) + kRoleChunks + trailers_of_size(kHeadLimit - 200000 + 1),
                 "rejeita " + kHeadTooLarge}),
    case_name<HeadCase>);

TEST(ProbeHeadLimit, HeadsOfRedirectsAddUp) {
  // Two redirect heads of 100000 bytes each leave 62144 for the last one. The first round meets
  // the limit exactly and the second goes over it by one byte.
  for (const std::size_t last_head : {kHeadLimit - 200000, kHeadLimit - 200000 + 1}) {
    SCOPED_TRACE(last_head);
    HttpServer server;
    server.route_raw("/api/papel", [](int fd, const HttpRequest&) {
      vexo::test::send_all(fd, head_of_size("HTTP/1.1 302 Found\r\nLocation: /r/1\r\nContent-Length: 0\r\n", 100000));
    });
    server.route_raw("/r/1", [](int fd, const HttpRequest&) {
      vexo::test::send_all(fd, head_of_size("HTTP/1.1 307 Temporary\r\nLocation: /r/2\r\nContent-Length: 0\r\n", 100000));
    });
    server.route_raw("/r/2", [&](int fd, const HttpRequest&) { vexo::test::send_all(fd, role_head(last_head) + kRoleBody); });

    const TimedOutcome outcome = timed_probe(server.base());

    // Takes the same sum as the limit does: 62144 + 200000 is 262144 and resolves, 62145 + 200000
    // is rejected.
    EXPECT_EQ(outcome.seen, last_head + 200000 <= kHeadLimit
                                ? R"(resolve {"base":")" + server.base() + R"(","papel":"ingest"})"
                                : "rejeita O servidor não respondeu (" + kHeadTooLarge + ").");
    EXPECT_LT(outcome.elapsed, kPrompt);
    // Reached in both rounds, so the two redirect heads alone are not refused; the limit is passed
    // while the last head is being read.
    EXPECT_EQ(server.count("/r/2"), 1u);
  }
}

struct FloodCase {
  std::string name;
  // Decides what the flood is counted as: after an open head the lines are more headers, after the
  // last chunk they are trailers.
  std::string head;  // sent first, then header lines until the client goes away
  std::string expected;
};

void PrintTo(const FloodCase& c, std::ostream* out) { *out << c.name; }

class ProbeHeaderFlood : public testing::TestWithParam<FloodCase> {};

// libcurl keeps every header line it reads; without the limit these floods fill memory until the
// time limit ends the exchange.
TEST_P(ProbeHeaderFlood, EndsPromptlyWithoutHoldingTheFlood) {
  HttpServer server;
  server.route_raw("/api/papel", [&](int fd, const HttpRequest&) {
    // Each line has 1016 bytes, far from libcurl's own limit for a single header line, so it is
    // the sum of the lines that has to stop the exchange.
    const std::string line = "X-Enchimento: " + std::string(1000, 'a') + "\r\n";
    std::string lines;
    // 64 lines make blocks of 65024 bytes. In both cases the fifth block carries the total past
    // 262144.
    for (int i = 0; i < 64; ++i) lines += line;
    if (!vexo::test::send_all(fd, GetParam().head)) return;
    // Ends when a send fails because the client has hung up, or when the server is being stopped;
    // without the second condition the flood could hold up the server's end.
    while (!server.stopping() && vexo::test::send_all(fd, lines)) {
    }
  });
  // The kernel's peak value doesn't go down while the process runs, so the difference below can't
  // be negative. It counts what rises above the highest use so far.
  const std::size_t peak_before = peak_resident_bytes();

  const TimedOutcome outcome = timed_probe(server.base());

  const std::size_t growth = peak_resident_bytes() - peak_before;
  RecordProperty("elapsed_ms", static_cast<int>(outcome.elapsed.count()));
  RecordProperty("peak_growth_kib", static_cast<int>(growth / 1024));
  EXPECT_EQ(outcome.seen, GetParam().expected);
  EXPECT_LT(outcome.elapsed, kPrompt);
  // Client and server share this process, so the bound covers the memory of both.
  EXPECT_LT(growth, 64u * 1024 * 1024);
}

INSTANTIATE_TEST_SUITE_P(
    Floods, ProbeHeaderFlood,
    testing::Values(FloodCase{"EndlessHead", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n",
                              "rejeita O servidor não respondeu (" + kHeadTooLarge + ")."},
                    FloodCase{"EndlessTrailers", chunked_role_head(200) + kRoleChunks, "rejeita " + kHeadTooLarge}),
    case_name<FloodCase>);

// ---------------------------------------------------------------------------------------------------------
// Every text is Portuguese, libcurl's rare failures included.

struct CurlCodeCase {
  std::string name;
  CURLcode code;
  std::string expected;
};

void PrintTo(const CurlCodeCase& c, std::ostream* out) { *out << c.name; }

class ProbeCurlFailureText : public testing::TestWithParam<CurlCodeCase> {};

TEST_P(ProbeCurlFailureText, IsPortugueseWithTheCodeNumber) {
  // Called with a default context, so the result is the bare description, without the wrapping
  // that a pending answer gets.
  const std::string text = vexo::describe_curl_failure(GetParam().code, {});
  EXPECT_EQ(text, GetParam().expected);
  EXPECT_EQ(text.find(curl_easy_strerror(GetParam().code)), std::string::npos);
}

// The number in each text is the value of the libcurl constant beside it. CURLE_OUT_OF_MEMORY has
// a text of its own that names two causes, because libcurl also returns it for a header line that
// is too long.
INSTANTIATE_TEST_SUITE_P(
    Codes, ProbeCurlFailureText,
    testing::Values(CurlCodeCase{"FailedInit", CURLE_FAILED_INIT, "falha de comunicação, código 2 da libcurl"},
                    CurlCodeCase{"NotBuiltIn", CURLE_NOT_BUILT_IN, "falha de comunicação, código 4 da libcurl"},
                    CurlCodeCase{"WriteError", CURLE_WRITE_ERROR, "falha de comunicação, código 23 da libcurl"},
                    CurlCodeCase{"BadFunctionArgument", CURLE_BAD_FUNCTION_ARGUMENT,
                                 "falha de comunicação, código 43 da libcurl"},
                    CurlCodeCase{"UnknownOption", CURLE_UNKNOWN_OPTION, "falha de comunicação, código 48 da libcurl"},
                    CurlCodeCase{"OutOfMemory", CURLE_OUT_OF_MEMORY,
                                 "linha de cabeçalho longa demais ou memória insuficiente"}),
    case_name<CurlCodeCase>);

// libcurl's own texts are English: none of them may reach the operator, whatever the code.
TEST(ProbeCurlFailureText, NoCodeGivesLibcurlsOwnText) {
  // Starts at 1 because 0 is CURLE_OK, and stops before CURL_LAST, which marks the end of the list
  // and is not an error.
  for (int code = 1; code < CURL_LAST; ++code) {
    const auto curl_code = static_cast<CURLcode>(code);
    // The text may depend on whether the answer was still pending, so each code is described both
    // ways.
    for (const bool answer_pending : {false, true}) {
      vexo::CurlFailureContext context;
      context.answer_pending = answer_pending;
      context.timeout_ms = 3000;
      const std::string text = vexo::describe_curl_failure(curl_code, context);
      EXPECT_FALSE(text.empty()) << code;
      EXPECT_EQ(text.find(curl_easy_strerror(curl_code)), std::string::npos) << code << ": " << text;
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// The end of the process.

// What a child process found, as its exit status: 0 when every check held (each failed one is printed).
int child_checks(const std::function<int()>& checks) {
  // The child starts with a copy of the stdio buffers. Emptied first, they hold nothing that could
  // be written a second time.
  std::fflush(nullptr);
  const pid_t child = fork();
  // Leaves without running static destructors or returning into GoogleTest, which would otherwise
  // go on with the remaining tests in the child as well.
  if (child == 0) _exit(checks());
  int status = 0;
  waitpid(child, &status, 0);
  // A child that was killed by a signal gives -1, which no exit status from 0 to 255 can be
  // mistaken for.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns 1 for a failed check, so results can be added up and the sum is the number of failures.
// The message goes to stderr, which isn't buffered, because _exit would not write out a buffer.
int check(bool held, const std::string& what) {
  if (!held) std::fprintf(stderr, "%s\n", what.c_str());
  return held ? 0 : 1;
}

// Running exchanges end soon after the process asks them to, and none starts any more. For good: in a
// child process.
TEST(ProbeEnding, RunningExchangesEndWithinASecond) {
  EXPECT_EQ(child_checks([] {
              // Created in the child: fork copies just the calling thread, so a server started
              // before it would have no running threads here.
              HttpServer server;
              server.route_raw("/api/papel", [&](int fd, const HttpRequest&) { vexo::test::hold_open(fd, server); });
              auto stalled = std::async(std::launch::async, [&] { return timed_probe(server.base()); });
              // The exchange must be under way before it is ended. On this early return, the
              // future's destructor waits for the probe, which its own limit brings to an end.
              if (!server.wait_for("/api/papel", 1, 2s)) return check(false, "the probe did not start");
              const auto asked = Clock::now();
              vexo::end_all_http_exchanges();
              // Waits for the stalled probe to return; the time it takes is measured from the
              // request to end.
              const TimedOutcome ended = stalled.get();
              const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
              const std::string cancelled = "rejeita O servidor não respondeu (a consulta foi cancelada).";
              // A probe begun afterwards must fail with the same text almost at once, and the last
              // check confirms that the server saw just the first one.
              const TimedOutcome later = timed_probe(server.base());
              // The 1.2 s allowed here is far below the 3 s limit, so a probe that merely ran out
              // of time would fail this check, and its text would differ too.
              return check(ended.seen == cancelled, ended.seen) + check(took < 1200ms, std::to_string(took.count()) + " ms") +
                     check(later.seen == cancelled && later.elapsed < 100ms, later.seen) +
                     check(server.count("/api/papel") == 1, "the later probe reached the server");
            }),
            0);
}

// ---------------------------------------------------------------------------------------------------------
// Several probes at once, as the host runs them on worker threads.

TEST(ProbeConcurrency, ProbesRunInParallelAndKeepTheirOwnAnswers) {
  HttpServer stalled;
  stalled.route_raw("/api/papel", [&](int fd, const HttpRequest&) { vexo::test::hold_open(fd, stalled); });
  const std::vector<std::string> roles = {"playout", "ingest", "gc", "mam", "a", "b", "c", "d"};
  // Held by pointer, so that each server stays at its address while the vector grows.
  std::vector<std::unique_ptr<HttpServer>> servers;
  for (const std::string& role : roles) {
    auto& server = *servers.emplace_back(std::make_unique<HttpServer>());
    server.route("/api/papel", [role](const HttpRequest&) { return json_answer(R"({"papel":")" + role + "\"}"); });
  }

  // Started explicitly on its own thread; with the default policy the call might not run until
  // get() is called.
  auto slow = std::async(std::launch::async, [&] { return seen_by_page(probe_server(stalled.base())); });
  // The stalled probe must be in progress before the clock starts, or the quick ones would have
  // nothing to be held up by.
  ASSERT_TRUE(stalled.wait_for("/api/papel", 1, 2s));
  const auto start = Clock::now();
  std::vector<std::future<std::string>> quick;
  for (const auto& server : servers) {
    // Refers to an element of the vector, which is safe to do because no server is added or
    // removed after this point.
    quick.push_back(std::async(std::launch::async, [&server] { return seen_by_page(probe_server(server->base())); }));
  }
  for (std::size_t i = 0; i < roles.size(); ++i) {
    // Each server answers with a role of its own, so a result that ended up with another probe
    // would show in the role or in the base.
    EXPECT_EQ(quick[i].get(), R"(resolve {"base":")" + servers[i]->base() + R"(","papel":")" + roles[i] + "\"}");
  }
  EXPECT_LT(Clock::now() - start, kPrompt);  // not queued behind the stalled probe
  // The stalled probe still runs to its own limit and is not disturbed by the eight that finished
  // in the meantime.
  EXPECT_EQ(slow.get(), "rejeita O servidor não respondeu (tempo limite de 3 s esgotado).");
}

}  // namespace
