#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/address.h"
#include "core/server_base.h"

namespace {

using vexo::normalizar_endereco;

struct Row {
  std::string input;
  std::string base;
};

// Saved servers are matched by these exact texts, the odd ones included.
const std::vector<Row> kRows = {
    {"192.168.1.140", "http://192.168.1.140:8080"},
    {"  192.168.1.140/  ", "http://192.168.1.140:8080"},
    {"192.168.1.140:9000", "http://192.168.1.140:9000"},
    {"servidor///", "http://servidor:8080"},
    {"http://servidor", "http://servidor:8080"},
    {"http://servidor:8080", "http://servidor:8080"},
    {"https://servidor:8443/", "https://servidor:8443"},
    {"HTTP://Servidor", "HTTP://Servidor:8080"},
    {"ftp://servidor", "ftp://servidor:8080"},
    {"servidor/ui/", "http://servidor/ui:8080"},
    {"servidor:81/ui", "http://servidor:81/ui"},
    {"servidor/a:b", "http://servidor/a:b"},
    {"[::1]", "http://[::1]"},
    {"[fe80::1]:8000", "http://[fe80::1]:8000"},
    {"", "http://:8080"},
    {" \t\n ", "http://:8080"},
    {"http://", "http://http:"},
    {"a://b://c", "a://b://c:8080"},
    {"servidor /", "http://servidor :8080"},
    {"servidor:81 /", "http://servidor:81 "},
    {"\u00A0servidor\u3000", "http://servidor:8080"},
    {"\u200Bservidor", "http://\u200Bservidor:8080"},
};

class AddressTable : public testing::TestWithParam<Row> {};

TEST_P(AddressTable, GivesTheStoredBase) { EXPECT_EQ(normalizar_endereco(GetParam().input), GetParam().base); }

INSTANTIATE_TEST_SUITE_P(Rows, AddressTable, testing::ValuesIn(kRows));

// Every character with the Unicode White_Space property, and nothing else.
const std::vector<std::string> kWhiteSpace = {
    "\u0009", "\u000A", "\u000B", "\u000C", "\u000D", "\u0020", "\u0085", "\u00A0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
    "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
};

TEST(AddressWhiteSpace, EachWhiteSpaceCharacterIsTrimmedAtBothEndsButKeptInside) {
  ASSERT_EQ(kWhiteSpace.size(), 25u);
  for (const std::string& space : kWhiteSpace) {
    SCOPED_TRACE(testing::PrintToString(space));
    EXPECT_EQ(normalizar_endereco(space + "servidor" + space), "http://servidor:8080");
    EXPECT_EQ(normalizar_endereco(space + space + "10.0.0.1:81/" + space), "http://10.0.0.1:81");
    EXPECT_EQ(normalizar_endereco("a" + space + "b"), "http://a" + space + "b:8080");
  }
}

TEST(AddressWhiteSpace, InvisibleCharactersThatAreNotWhiteSpaceStay) {
  // Zero-width space, zero-width joiner, byte order mark, Mongolian vowel separator (no longer White_Space).
  for (const std::string invisible : {"\u200B", "\u200D", "\uFEFF", "\u180E"}) {
    SCOPED_TRACE(testing::PrintToString(invisible));
    EXPECT_EQ(normalizar_endereco(invisible + "servidor" + invisible),
              "http://" + invisible + "servidor" + invisible + ":8080");
  }
}

TEST(AddressWhiteSpace, BytesOfWhiteSpaceInsideOtherCharactersAreNotWhiteSpace) {
  // U+0120 ends with byte 0xA0 and U+4E85 with 0x85: the last bytes of U+00A0 and U+0085.
  EXPECT_EQ(normalizar_endereco("servidor\u0120"), "http://servidor\u0120:8080");
  EXPECT_EQ(normalizar_endereco("servidor\u4E85"), "http://servidor\u4E85:8080");
}

// A base the client accepts comes back unchanged when it is normalised again (as a saved base is
// when it is probed); the others are refused before anything uses them.
TEST(AddressIdempotence, NormalisingAnAcceptedBaseKeepsIt) {
  int accepted = 0;
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.base);
    if (std::holds_alternative<vexo::InvalidAddress>(vexo::parse_server_base(row.base))) continue;
    ++accepted;
    EXPECT_EQ(normalizar_endereco(row.base), row.base);
  }
  EXPECT_GT(accepted, 5);
}

TEST(AddressIdempotence, TheBaseThatNormalisingAgainWouldChangeIsRefused) {
  const std::string base = normalizar_endereco("servidor:81 /");
  EXPECT_NE(normalizar_endereco(base), base);
  EXPECT_TRUE(std::holds_alternative<vexo::InvalidAddress>(vexo::parse_server_base(base)));
}

TEST(AddressIdempotence, LetterCaseIsNeverChanged) {
  EXPECT_NE(normalizar_endereco("HTTP://X"), normalizar_endereco("http://X"));
  EXPECT_NE(normalizar_endereco("Servidor"), normalizar_endereco("servidor"));
}

}  // namespace
