// The environment that makes gettext speak Brazilian Portuguese while the user's locale keeps
// everything else.
#include "core/message_language.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using vexo::EnvironmentChange;

struct Case {
  const char* name;
  std::map<std::string, std::string> environment;
  std::set<std::string> installed;  // locales the C library has besides C, POSIX and C.UTF-8
  std::vector<EnvironmentChange> changes;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const EnvironmentChange kLanguage{"LANGUAGE", "pt_BR:pt"};

// Every category set to `locale`, messages to C.UTF-8, after LC_ALL is unset when `instead_of_all`.
std::vector<EnvironmentChange> every_category(const std::string& locale, bool instead_of_all) {
  std::vector<EnvironmentChange> changes;
  if (instead_of_all) changes.push_back({"LC_ALL", std::nullopt});
  for (const std::string_view category : vexo::kLocaleCategories) {
    changes.push_back({std::string(category), category == "LC_MESSAGES" ? "C.UTF-8" : locale});
  }
  return changes;
}

std::vector<EnvironmentChange> with_language(std::vector<EnvironmentChange> changes) {
  changes.push_back(kLanguage);
  return changes;
}

class MessageLanguage : public testing::TestWithParam<Case> {};

TEST_P(MessageLanguage, AsksForPortugueseAndKeepsTheRest) {
  const Case& c = GetParam();
  const auto environment = [&](std::string_view name) -> std::optional<std::string> {
    const auto found = c.environment.find(std::string(name));
    return found == c.environment.end() ? std::nullopt : std::optional(found->second);
  };
  const auto installed = [&](std::string_view, std::string_view locale) {
    return locale == "C" || locale == "POSIX" || locale == "C.UTF-8" || c.installed.contains(std::string(locale));
  };
  EXPECT_EQ(vexo::portuguese_messages_environment(environment, installed), c.changes);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, MessageLanguage,
    testing::Values(
        Case{"NothingSet", {}, {}, {{"LC_MESSAGES", "C.UTF-8"}, kLanguage}},
        Case{"LangC", {{"LANG", "C"}}, {}, {{"LC_MESSAGES", "C.UTF-8"}, kLanguage}},
        Case{"LangPosix", {{"LANG", "POSIX"}}, {}, {{"LC_MESSAGES", "C.UTF-8"}, kLanguage}},
        Case{"EmptyLang", {{"LANG", ""}}, {}, {{"LC_MESSAGES", "C.UTF-8"}, kLanguage}},
        // gettext follows LANGUAGE under C.UTF-8: only the language is added.
        Case{"LangCUtf8", {{"LANG", "C.UTF-8"}}, {}, {kLanguage}},
        Case{"English", {{"LANG", "en_US.UTF-8"}}, {"en_US.UTF-8"}, {kLanguage}},
        Case{"PortugueseAlready", {{"LANG", "pt_BR.UTF-8"}}, {"pt_BR.UTF-8"}, {kLanguage}},
        // The user's own language list is replaced: the operator reads Portuguese.
        Case{"UserLanguageList", {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "en_US:en"}}, {"en_US.UTF-8"}, {kLanguage}},
        Case{"AlreadyDone", {{"LANG", "C"}, {"LC_MESSAGES", "C.UTF-8"}, {"LANGUAGE", "pt_BR:pt"}}, {}, {}},
        Case{"MessagesOnlyC", {{"LANG", "en_GB.UTF-8"}, {"LC_MESSAGES", "C"}}, {"en_GB.UTF-8"},
             {{"LC_MESSAGES", "C.UTF-8"}, kLanguage}},
        // Not installed: under it the C library would fall back to C for every category.
        Case{"LangNotInstalled", {{"LANG", "de_DE.UTF-8"}}, {},
             with_language(every_category("C", false))},
        Case{"OneCategoryNotInstalled", {{"LANG", "en_US.UTF-8"}, {"LC_TIME", "en_DK.UTF-8"}}, {"en_US.UTF-8"},
             {{"LC_TIME", "C"}, kLanguage}},
        // LC_ALL overrides each category, so it gives way to them all, set to the same locale.
        Case{"AllC", {{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, {"en_US.UTF-8"},
             with_language(every_category("C", true))},
        Case{"AllEnglish", {{"LC_ALL", "en_US.UTF-8"}}, {"en_US.UTF-8"}, {kLanguage}},
        Case{"AllEmptyIsUnset", {{"LC_ALL", ""}, {"LANG", "C"}}, {}, {{"LC_MESSAGES", "C.UTF-8"}, kLanguage}},
        Case{"AllNotInstalled", {{"LC_ALL", "fr_FR.UTF-8"}}, {},
             with_language(every_category("C", true))}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
