// Addresses that are not plain network addresses, typed by the operator or left in storage: the
// window never goes anywhere but "http://", nothing runs in the start page, nothing is stored.
#include <gtest/gtest.h>

#include "start_page_support.h"

namespace vexo::test::start_page {
namespace {

// Script that, if it ever ran in the start page, would leave a mark the test can see.
constexpr char kMark[] = "document.title='invadido'";

struct TypedAddress {
  const char* name;
  std::string typed;  // "{address}" stands for host:port of a server answering {"papel":"ingest"}
  std::string message;
};

void PrintTo(const TypedAddress& address, std::ostream* out) { *out << address.name; }

class TypedAttack : public testing::TestWithParam<TypedAddress> {};

TEST_P(TypedAttack, IsRefusedWithoutAnyRequestAndNothingIsStored) {
  RoleServer server("ingest");
  Client client;
  ASSERT_TRUE(product_applied(client));
  std::string typed = GetParam().typed;
  typed.replace(typed.find("{address}"), 9, server.address());

  Operator op(client);
  add_server(op, "", typed);
  ASSERT_TRUE(screen_becomes(client, [](const auto& s) { return !s["mensagens"].empty(); }));
  EXPECT_EQ(message(screen(client)), GetParam().message);
  EXPECT_EQ(client.uri(kWindow), kStartPage);
  EXPECT_EQ(client.js(kWindow, "return document.title"), "Vexo Ingest");
  EXPECT_EQ(stored(client).servidores, std::nullopt);
  EXPECT_EQ(server.probes(), 0u);
  EXPECT_EQ(server.root_visits(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, TypedAttack,
    testing::Values(
        TypedAddress{"ScriptWithAUserNameThatLooksLikeAServer",
                     std::string("javascript:") + kMark + "//@{address}/?a=://b",
                     "Endereço inválido: o aplicativo só abre endereços http://."},
        TypedAddress{"BackslashBeforeTheServer", "127.0.0.2\\@{address}",
                     "Endereço inválido: use só letras sem acento, números e pontuação, sem espaços nem \"\\\"."},
        TypedAddress{"UserInformation", "operador@{address}",
                     "Endereço inválido: não use usuário, senha nem \"@\" antes do servidor."}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Records left in storage by an older version or a hand edit: shown as invalid, never opened, not
// even as the last server at start.
TEST(StoredAddresses, ARecordThatIsNotHttpIsShownAsInvalidAndNeverOpened) {
  RoleServer good("ingest", "Servidor bom");
  const std::string script_base = std::string("javascript:") + kMark + "//";
  Client client;
  ASSERT_TRUE(product_applied(client));
  seed(client, list_of({record(script_base, "ingest", "Roteiro"), record(good.base(), "ingest", "Bom")}), script_base);

  open_chooser(client, kStartPage);
  auto shown = screen(client);
  EXPECT_TRUE(shown["escolha"]);
  EXPECT_FALSE(shown["conectando"]) << "an invalid last server is not reopened";
  ASSERT_EQ(row_names(shown), (std::vector<std::string>{"Roteiro", "Bom"}));
  EXPECT_EQ(shown["linhas"][0]["texto"], "Roteiro ENDEREÇO INVÁLIDO REMOVER");
  EXPECT_EQ(shown["linhas"][1]["texto"], "Bom ABRIR › REMOVER");

  Operator op(client);
  op.click(".servidor", 0);
  ASSERT_TRUE(screen_becomes(client, [](const auto& s) { return !s["mensagens"].empty(); }));
  EXPECT_EQ(message(screen(client)),
            "Roteiro: Endereço inválido: este servidor não tem um endereço http:// e não pode ser aberto.");
  EXPECT_EQ(client.uri(kWindow), kStartPage);
  EXPECT_EQ(client.js(kWindow, "return document.title"), "Vexo Ingest");

  op.click(".servidor", 1);
  EXPECT_TRUE(shows_root_of(client, good));
}

// A stored base that starts with "http://" but that URL readers take differently is refused by
// the host before any request, and the window stays.
TEST(StoredAddresses, AnHttpRecordThatIsNotAPlainAddressIsRefusedByTheProbe) {
  RoleServer server("ingest");
  const std::string base = "http://127.0.0.2\\@" + server.address();
  Client client;
  ASSERT_TRUE(product_applied(client));
  seed(client, list_of({record(base, "ingest", "Barra")}), std::nullopt);
  open_chooser(client);

  Operator op(client);
  op.click(".servidor", 0);
  ASSERT_TRUE(screen_becomes(client, [](const auto& s) { return !s["mensagens"].empty() && s["escolha"] == true; }));
  EXPECT_EQ(message(screen(client)),
            "Barra: Endereço inválido: use só letras sem acento, números e pontuação, sem espaços nem \"\\\".");
  EXPECT_EQ(client.uri(kWindow), kChooserPage);
  EXPECT_EQ(server.probes() + server.root_visits(), 0u);
}

}  // namespace
}  // namespace vexo::test::start_page
