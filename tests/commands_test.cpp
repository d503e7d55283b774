// The command table: which names it knows, what it answers, and what it refuses before any request.
#include <gtest/gtest.h>

#include "core/commands.h"

namespace vexo {
namespace {

using nlohmann::json;

// std::get_if gives null when the decision holds another alternative, so a command that was
// accepted shows up as a failed text comparison with this placeholder instead of an exception.
std::string rejection(const CommandDecision& decision) {
  const auto* reject = std::get_if<Reject>(&decision);
  return reject ? reject->message : "(not rejected)";
}

TEST(CommandTable, ProdutoAnswersTheBuildRoleWhateverItIsGiven) {
  // json() is null, so the list runs from no arguments at all to an object with an unrelated key
  // and an array; the answer must not depend on the shape of args.
  for (const json& args : {json(), json::object(), json{{"x", 1}}, json::array({1, 2})}) {
    const CommandDecision decision = decide_command("produto", args);
    // ASSERT stops here on a wrong alternative, because std::get on the next line would throw.
    ASSERT_TRUE(std::holds_alternative<Resolve>(decision)) << args;
    EXPECT_EQ(std::get<Resolve>(decision).value, "ingest");
  }
}

TEST(CommandTable, NamesMatchExactly) {
  // Differences in case, outer spaces, hyphen for underscore, camel case and the empty name are
  // all unknown commands. The refusal quotes the name untouched, so "produto " keeps its trailing
  // space inside the quotes.
  for (const char* name : {"Produto", "produto ", " produto", "PRODUTO", "testar-servidor", "testarServidor", ""}) {
    EXPECT_EQ(rejection(decide_command(name, json::object())), "Comando desconhecido: \"" + std::string(name) + "\".")
        << name;
  }
}

TEST(CommandTable, TestarServidorNeedsATextEndereco) {
  // A missing key, a null, a number, an object and a key with another capital get the same
  // refusal; 42 is not converted to text.
  for (const json& args : {json(), json::object(), json{{"endereco", nullptr}}, json{{"endereco", 42}},
                           json{{"endereco", json::object()}}, json{{"Endereco", "a"}}}) {
    EXPECT_EQ(rejection(decide_command("testar_servidor", args)),
              "O comando \"testar_servidor\" precisa do argumento \"endereco\" com um texto.")
        << args;
  }
}

TEST(CommandTable, TestarServidorProbesTheGivenTextEvenWhenEmpty) {
  for (const char* endereco : {"", "192.168.1.140", "  servidor/ "}) {
    // The text goes through unchanged, neither trimmed nor checked for being empty, and the extra
    // key is ignored.
    const CommandDecision decision = decide_command("testar_servidor", json{{"endereco", endereco}, {"outro", 1}});
    ASSERT_TRUE(std::holds_alternative<StartProbe>(decision)) << endereco;
    EXPECT_EQ(std::get<StartProbe>(decision).endereco, endereco);
  }
}

TEST(CommandTable, GuardarServidoresTakesBothValuesAsTextOrNull) {
  const CommandDecision both = decide_command("guardar_servidores", json{{"servidores", "[]"}, {"ultimo", "http://a:1"}});
  ASSERT_TRUE(std::holds_alternative<SaveServers>(both));
  EXPECT_EQ(std::get<SaveServers>(both).values, (SavedServers{"[]", "http://a:1"}));
  // A null value and an absent key come out the same: both fields keep the defaults of
  // SavedServers.
  const CommandDecision none = decide_command("guardar_servidores", json{{"servidores", nullptr}});
  ASSERT_TRUE(std::holds_alternative<SaveServers>(none));
  EXPECT_EQ(std::get<SaveServers>(none).values, SavedServers{});

  // Absent keys are accepted, but args itself must be an object. The last case is one byte over
  // kMaxSavedValueBytes, and the refusal is the same as for a wrong type.
  for (const json& args : {json(), json::array(), json{{"servidores", 5}}, json{{"ultimo", json::object()}},
                           json{{"servidores", std::string(kMaxSavedValueBytes + 1, 'x')}}}) {
    EXPECT_EQ(rejection(decide_command("guardar_servidores", args)),
              "O comando \"guardar_servidores\" precisa dos argumentos \"servidores\" e \"ultimo\" com um texto ou "
              "null.")
        << args.dump().substr(0, 80);
  }
}

}  // namespace
}  // namespace vexo
