/*
 * Accepts a server base only when its written form leaves no room for two readings, and otherwise
 * returns the sentence the operator sees. The text is first checked by hand, from its characters
 * through authority, host and port to the path; then ParsedUri reads it and must serialise it back
 * byte for byte. The order of the checks decides which problem is reported, and later steps rely
 * on earlier ones having passed. The string views passed between the helpers point into the
 * caller's text, and only the accepted result is copied into a ServerBase.
 */
#include "core/server_base.h"

#include <array>
#include <optional>

#include "core/parsed_uri.h"

namespace vexo {
namespace {

constexpr std::string_view kSchemeSeparator = "://";
constexpr std::string_view kHttpPrefix = "http://";
constexpr std::string_view kRolePath = "/api/papel";

// What the operator reads when a base is refused.
enum class Problem { characters, scheme, unreadable, user_information, no_host, host, port, query, path };

struct ProblemText {
  Problem problem;
  std::string_view text;
};

constexpr std::array kProblemTexts{
    ProblemText{Problem::characters,
                "Endereço inválido: use só letras sem acento, números e pontuação, sem espaços nem \"\\\"."},
    ProblemText{Problem::scheme, "Endereço inválido: o aplicativo só abre endereços http://."},
    ProblemText{Problem::unreadable, "Endereço inválido: o endereço não pôde ser lido."},
    ProblemText{Problem::user_information, "Endereço inválido: não use usuário, senha nem \"@\" antes do servidor."},
    ProblemText{Problem::no_host, "Endereço inválido: falta o nome ou o IP do servidor."},
    ProblemText{Problem::host, "Endereço inválido: o nome ou o IP do servidor não é válido."},
    ProblemText{Problem::port, "Endereço inválido: a porta deve ser um número de 1 a 65535."},
    ProblemText{Problem::query, "Endereço inválido: não use \"?\" nem \"#\" no endereço do servidor."},
    ProblemText{Problem::path, "Endereço inválido: o caminho depois do servidor não é válido."},
};

InvalidAddress invalid(Problem problem) {
  for (const ProblemText& entry : kProblemTexts) {
    if (entry.problem == problem) return InvalidAddress{std::string(entry.text)};
  }
  // A problem missing from the table falls back to its first entry, so a new Problem value needs
  // its own row to get its own sentence.
  return InvalidAddress{std::string(kProblemTexts[0].text)};
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Printable ASCII other than the backslash, which the engine reads as "/" and libcurl does not.
bool plain_characters(std::string_view text) {
  for (const char c : text) {
    // Bytes of UTF-8 letters fail on either kind of char: where it is signed they are negative and
    // fall under the first test, where unsigned they meet the second.
    if (c <= 0x20 || c >= 0x7F || c == '\\') return false;
  }
  return true;
}

bool is_canonical_octet(std::string_view part) {
  // A leading zero is refused because some readers take "010" as octal 8 and others as 10. Three
  // digits at most also keep the sum below 1000.
  if (part.empty() || part.size() > 3 || (part.size() > 1 && part.front() == '0')) return false;
  int value = 0;
  for (const char c : part) {
    if (!is_digit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return value <= 255;
}

// The last part has no dot after it, and substr with npos then takes the whole remainder.
// "10.0.0.1." is refused, since the final dot leaves an empty fifth part.
bool is_canonical_ipv4(std::string_view host) {
  int parts = 0;
  while (true) {
    const std::size_t dot = host.find('.');
    if (!is_canonical_octet(host.substr(0, dot))) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    host.remove_prefix(dot + 1);
  }
  return parts == 4;
}

// A last label that a URL parser reads as a number ("10", "0x7f") makes the whole host an IPv4
// address, and parsers disagree on the short and hexadecimal forms: only the dotted four-part
// decimal form is taken.
bool ends_in_number(std::string_view host) {
  // One final dot is set aside, so "10.0.0.1." still counts as numeric and goes to the stricter
  // IPv4 check instead of passing as a name.
  if (host.ends_with('.')) host.remove_suffix(1);
  const std::size_t dot = host.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  if (last.empty()) return false;
  if (last.starts_with("0x") || last.starts_with("0X")) return true;
  for (const char c : last) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// Counts the characters of the current label to refuse empty ones: "a..b" fails at the second dot,
// and "a.." fails at the end, after one final dot is removed.
bool is_host_name(std::string_view host) {
  if (host.ends_with('.')) host.remove_suffix(1);
  if (host.empty()) return false;
  std::size_t label = 0;
  for (const char c : host) {
    if (c == '.') {
      if (label == 0) return false;
      label = 0;
    } else if (is_alpha(c) || is_digit(c) || c == '-') {
      ++label;
    } else {
      return false;
    }
  }
  return label > 0;
}

// Checks only the alphabet and that a colon is present, so a zone suffix such as "%eth0" fails at
// the percent sign.
bool is_ipv6_literal(std::string_view host) {
  for (const char c : host) {
    if (!is_hex(c) && c != ':' && c != '.') return false;
  }
  return host.find(':') != std::string_view::npos;
}

bool is_path_character(char c) {
  static constexpr std::string_view kAllowed = "-._~!$&'()*+,;=:@/%";
  return is_alpha(c) || is_digit(c) || kAllowed.find(c) != std::string_view::npos;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// "." and ".." segments (also written with %2e) are resolved differently by different readers.
bool is_dot_segment(std::string_view segment) {
  const std::string folded = lower(segment);
  for (std::string_view dots : {".", "..", "%2e", "%2e%2e", ".%2e", "%2e."}) {
    if (folded == dots) return true;
  }
  return false;
}

bool valid_path(std::string_view path) {
  if (path.empty()) return true;
  if (path.front() != '/') return false;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (!is_path_character(path[i])) return false;
    // The length is tested before the two digits are read, so "%4" at the end of the path is
    // refused without reading past it.
    if (path[i] == '%' && (i + 2 >= path.size() || !is_hex(path[i + 1]) || !is_hex(path[i + 2]))) return false;
  }
  std::string_view rest = path.substr(1);
  while (true) {
    const std::size_t slash = rest.find('/');
    // Every segment is tested, the last included. An empty one, as in "/a//b", is not a dot
    // segment and passes.
    if (is_dot_segment(rest.substr(0, slash))) return false;
    if (slash == std::string_view::npos) return true;
    rest.remove_prefix(slash + 1);
  }
}

// "host[:port]" as written, up to the path.
std::string_view written_authority(std::string_view base) {
  // Needs a base that starts with the prefix, which parse checks first; substr throws when the
  // text is shorter than that.
  const std::string_view rest = base.substr(kHttpPrefix.size());
  return rest.substr(0, rest.find('/'));
}

struct HostAndPort {
  std::string_view host;                 // without the brackets of an IPv6 literal
  std::optional<std::string_view> port;  // "" for "host:"
};

// Malformed brackets are reported through the host value: a missing "]" gives an empty host, and
// stray text after "]" gives "[", which no host check accepts. "[::1]:80" splits into "::1" and
// "80".
HostAndPort split_host_and_port(std::string_view authority) {
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return {"", std::nullopt};
    const std::string_view after = authority.substr(close + 1);
    if (after.empty()) return {authority.substr(1, close - 1), std::nullopt};
    if (!after.starts_with(':')) return {"[", std::nullopt};  // not a host
    return {authority.substr(1, close - 1), after.substr(1)};
  }
  // Cutting at the first colon makes an IPv6 address without brackets fail: "fe80::1" becomes host
  // "fe80" with port ":1", which is not a number.
  const std::size_t colon = authority.find(':');
  if (colon == std::string_view::npos) return {authority, std::nullopt};
  return {authority.substr(0, colon), authority.substr(colon + 1)};
}

bool valid_written_host(std::string_view host) {
  if (host.find(':') != std::string_view::npos) return is_ipv6_literal(host);
  // Must come before the name check, which would accept "10.1" or "0x7f" as ordinary labels.
  if (ends_in_number(host)) return is_canonical_ipv4(host);
  return is_host_name(host);
}

bool valid_written_port(std::string_view port) {
  // Refusing a leading zero rules out both "0" and "080", and five digits keep the value at 99999
  // or less.
  if (port.empty() || port.size() > 5 || port.front() == '0') return false;
  long value = 0;
  for (const char c : port) {
    if (!is_digit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 65535;
}

}  // namespace

struct ServerBaseParser {
  static std::variant<ServerBase, InvalidAddress> parse(std::string_view base) {
    // First the text as written: every part where readers could differ is refused here.
    if (!plain_characters(base)) return invalid(Problem::characters);
    if (!base.starts_with(kHttpPrefix)) return invalid(Problem::scheme);
    // A second "://" would make the base change when it is normalised again.
    if (base.find(kSchemeSeparator, kHttpPrefix.size()) != std::string_view::npos) return invalid(Problem::path);
    if (base.find_first_of("?#") != std::string_view::npos) return invalid(Problem::query);
    const std::string_view authority = written_authority(base);
    if (authority.find('@') != std::string_view::npos) return invalid(Problem::user_information);
    const auto [host, port] = split_host_and_port(authority);
    if (host.empty()) return invalid(Problem::no_host);
    if (!valid_written_host(host)) return invalid(Problem::host);
    // No port at all is fine, but "srv:" carries an empty one and is refused.
    if (port && !valid_written_port(*port)) return invalid(Problem::port);
    if (!valid_path(base.substr(kHttpPrefix.size() + authority.size()))) return invalid(Problem::path);

    // Then the URL parser must read exactly that: scheme http, that host, no user, nothing more.
    const auto uri = ParsedUri::parse(base);
    if (!uri) return invalid(Problem::unreadable);
    if (uri->has_user_information()) return invalid(Problem::user_information);
    if (uri->scheme() != "http") return invalid(Problem::scheme);
    if (uri->host().empty()) return invalid(Problem::no_host);
    std::string parsed = uri->serialised();
    // Anything the parser would rewrite is refused rather than corrected, so the stored text is
    // exactly what the caller passed.
    if (parsed != base) return invalid(Problem::unreadable);
    return ServerBase(std::move(parsed));
  }
};

// Appending is enough because "?" and "#" were refused; after either, the role path would become
// part of the query or fragment.
std::string ServerBase::role_query_url() const { return text_ + std::string(kRolePath); }

std::variant<ServerBase, InvalidAddress> parse_server_base(std::string_view base) {
  return ServerBaseParser::parse(base);
}

}  // namespace vexo
