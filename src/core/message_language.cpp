/*
 * Works out which environment variables must change for gettext to give Portuguese messages while
 * the other categories keep the user's locale. The locale in force for each category is compared
 * with the wanted one, and the differences become a list. Nothing here alters the environment;
 * both lookups come from the caller.
 */
#include "core/message_language.h"

#include <array>

namespace vexo {
namespace {

constexpr std::size_t kCategoryCount = std::size(kLocaleCategories);

bool is_plain_c(std::string_view locale) { return locale == "C" || locale == "POSIX"; }

std::optional<std::string> non_empty(const EnvironmentLookup& environment, std::string_view name) {
  auto value = environment(name);
  // A variable set to an empty string counts as unset, so the search goes on to the next name.
  if (value && value->empty()) value.reset();
  return value;
}

// The locale the C library takes for a category: LC_ALL, then the category's own variable, then
// LANG, then C.
std::string effective_locale(const EnvironmentLookup& environment, std::string_view category) {
  for (const std::string_view name : {std::string_view("LC_ALL"), category, std::string_view("LANG")}) {
    if (auto value = non_empty(environment, name)) return *value;
  }
  return "C";
}

std::string wanted_locale(std::string_view category, const std::string& current, const LocaleLookup& installed) {
  if (category == "LC_MESSAGES") {
    // With only LANG=C set, LC_MESSAGES becomes C.UTF-8 and the other categories stay C.
    return is_plain_c(current) || !installed(category, current) ? std::string(kNeutralMessageLocale) : current;
  }
  return is_plain_c(current) || installed(category, current) ? current : "C";
}

}  // namespace

std::vector<EnvironmentChange> portuguese_messages_environment(const EnvironmentLookup& environment,
                                                               const LocaleLookup& installed) {
  std::array<std::string, kCategoryCount> current;
  std::array<std::string, kCategoryCount> wanted;
  bool any_category_changes = false;
  for (std::size_t i = 0; i < kCategoryCount; ++i) {
    current[i] = effective_locale(environment, kLocaleCategories[i]);
    wanted[i] = wanted_locale(kLocaleCategories[i], current[i], installed);
    any_category_changes = any_category_changes || wanted[i] != current[i];
  }

  std::vector<EnvironmentChange> changes;
  if (any_category_changes) {
    const bool all_set = non_empty(environment, "LC_ALL").has_value();
    // LC_ALL overrides each category's own variable, so the new values would have no effect while
    // it is set.
    if (all_set) changes.push_back({"LC_ALL", std::nullopt});
    for (std::size_t i = 0; i < kCategoryCount; ++i) {
      // Once LC_ALL goes, categories that did not change must be written too, or they would fall
      // back to their own variables or LANG.
      if (all_set || wanted[i] != current[i]) changes.push_back({std::string(kLocaleCategories[i]), wanted[i]});
    }
  }
  if (environment("LANGUAGE") != std::string(kMessageLanguages)) {
    changes.push_back({"LANGUAGE", std::string(kMessageLanguages)});
  }
  return changes;
}

}  // namespace vexo
