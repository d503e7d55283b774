// Which server bases are plain network addresses, and what the operator reads about the others.
#include "core/server_base.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/address.h"

namespace {

using vexo::InvalidAddress;
using vexo::normalizar_endereco;
using vexo::parse_server_base;
using vexo::ServerBase;

// The text the operator reads for the base, or "" when it is accepted.
std::string refusal(const std::string& base) {
  const auto parsed = parse_server_base(base);
  if (const auto* invalid = std::get_if<InvalidAddress>(&parsed)) return invalid->message;
  EXPECT_EQ(std::get<ServerBase>(parsed).text(), base);
  return "";
}

constexpr char kCharacters[] =
    "Endereço inválido: use só letras sem acento, números e pontuação, sem espaços nem \"\\\".";
constexpr char kScheme[] = "Endereço inválido: o aplicativo só abre endereços http://.";
constexpr char kHost[] = "Endereço inválido: o nome ou o IP do servidor não é válido.";
constexpr char kNoHost[] = "Endereço inválido: falta o nome ou o IP do servidor.";
constexpr char kPort[] = "Endereço inválido: a porta deve ser um número de 1 a 65535.";
constexpr char kUser[] = "Endereço inválido: não use usuário, senha nem \"@\" antes do servidor.";
constexpr char kQuery[] = "Endereço inválido: não use \"?\" nem \"#\" no endereço do servidor.";
constexpr char kPath[] = "Endereço inválido: o caminho depois do servidor não é válido.";

struct Case {
  std::string typed;
  std::string refusal;  // "" when the normalised base is accepted
};

const std::vector<Case> kCases = {
    // What operators type, and bases saved by earlier versions: accepted unchanged.
    {"192.168.1.140", ""},
    {"192.168.1.140:9000", ""},
    {"http://Servidor-2.estudio.local", ""},
    {"servidor:81/ui", ""},
    {"servidor/a:b", ""},
    {"servidor:81/v%C3%ADdeo/", ""},
    {"[::1]", ""},
    {"[fe80::1]:8000", ""},
    {"servidor.:8080", ""},
    // Schemes other than http, in any letter case.
    {"https://servidor:8443", kScheme},
    {"HTTP://servidor", kScheme},
    {"ftp://servidor", kScheme},
    {"javascript:alert(1)//@127.0.0.1:8080/?a=://b", kScheme},
    {"file:///etc/passwd", kScheme},
    // Readers disagree on these: the probe would check one server and the window open another.
    {"127.0.0.2\\@127.0.0.1:8080", kCharacters},
    {"operador:senha@servidor:8080", kUser},
    {"@servidor:8080", kUser},
    {"127.1:8080", kHost},
    {"0x7f000001:8080", kHost},
    {"127.000.0.1:8080", kHost},
    {"10.0.0.256:8080", kHost},
    {"servidor%2e:8080", kHost},
    {"servidor_1:8080", kHost},
    {"a..b:8080", kHost},
    {"[fe80::1%25eth0]:8080", kHost},
    {"servidor\u00e7:8080", kCharacters},
    {"servidor\t:8080", kCharacters},
    {"servidor\u200b", kCharacters},
    {"servidor:81 /", kCharacters},  // normalised again it would lose its space: refused instead
    {"servidor/ui/", ""},            // odd (the port lands in the path) but a plain address
    {"", kNoHost},
    {":9000", kNoHost},
    {"servidor:", kPort},
    {"servidor:0", kPort},
    {"servidor:08080", kPort},
    {"servidor:65536", kPort},
    {"servidor:80a", kPort},
    {"servidor:81/?canal=1", kQuery},
    {"servidor:81/#x", kQuery},
    {"servidor:81/a/../b", kPath},
    {"servidor:81/%2E%2e/b", kPath},
    {"servidor:81/a/./b", kPath},
    {"servidor:81/a%zz", kPath},
    {"servidor:81/a[b]", kPath},
    {"http://servidor/x://y", kPath},  // a second "://" would take another port when normalised again
};

class TypedAddress : public testing::TestWithParam<Case> {};

TEST_P(TypedAddress, IsAcceptedOrRefusedWithItsReason) {
  const std::string base = normalizar_endereco(GetParam().typed);
  EXPECT_EQ(refusal(base), GetParam().refusal) << base;
}

TEST_P(TypedAddress, AnAcceptedBaseIsItsOwnNormalisation) {
  const std::string base = normalizar_endereco(GetParam().typed);
  if (!refusal(base).empty()) return;
  EXPECT_EQ(normalizar_endereco(base), base);
  EXPECT_EQ(std::get<ServerBase>(parse_server_base(base)).role_query_url(), base + "/api/papel");
}

INSTANTIATE_TEST_SUITE_P(Table, TypedAddress, testing::ValuesIn(kCases));

}  // namespace
