// The host's copy of the saved servers: its file, and how what the page hands over replaces it.
#include "core/saved_servers.h"

#include <gtest/gtest.h>

namespace vexo {
namespace {

TEST(SavedServersCopy, TheFileGivesBackExactlyWhatThePageStored) {
  const SavedServers saved{R"([{"base":"http://a:1","papel":"ingest","apelido":"Redação \"A\""}])", "http://a:1"};
  EXPECT_EQ(parse_saved_servers(serialise_saved_servers(saved)), saved);
  EXPECT_EQ(parse_saved_servers(serialise_saved_servers(SavedServers{})), SavedServers{});
  // Text the page could never have parsed is still a value of its own, kept as it is.
  const SavedServers odd{"não é JSON", ""};
  EXPECT_EQ(parse_saved_servers(serialise_saved_servers(odd)), odd);
}

TEST(SavedServersCopy, AFileThatIsNotACopyReadsAsNone) {
  for (const char* text : {"", "{", "[]", "{}", R"({"formato":2,"vexo-servidores":"[]"})",
                           R"({"formato":1,"vexo-servidores":5})", "null"}) {
    EXPECT_EQ(parse_saved_servers(text), std::nullopt) << text;
  }
}

// The page never removes a key: one it cannot hand over was lost by the engine, and the copy keeps it.
TEST(SavedServersCopy, AnAbsentValueFromThePageKeepsTheCopys) {
  const SavedServers copy{"[1]", "http://a:1"};
  EXPECT_EQ(merge_saved_servers(copy, SavedServers{}), copy);
  EXPECT_EQ(merge_saved_servers(copy, SavedServers{"[]", std::nullopt}), (SavedServers{"[]", "http://a:1"}));
  EXPECT_EQ(merge_saved_servers(copy, SavedServers{std::nullopt, "http://b:2"}), (SavedServers{"[1]", "http://b:2"}));
  EXPECT_EQ(merge_saved_servers(std::nullopt, SavedServers{"[2]", std::nullopt}), (SavedServers{"[2]", std::nullopt}));
}

}  // namespace
}  // namespace vexo
