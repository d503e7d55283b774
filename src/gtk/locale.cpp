/*
 * Applies a set of environment changes that make message lookup prefer Portuguese. The choice is
 * made by portuguese_messages_environment, which receives two probes from here: one reads a
 * variable, the other tests whether a locale can be loaded. The result is then written to the
 * process environment change by change.
 */
#include "gtk/locale.h"

#include <clocale>
#include <cstdlib>
#include <string>

#include "core/message_language.h"

namespace vexo {
namespace {

// A name outside the table, such as LC_ALL or LANG, gives 0, which installed() turns into false
// before newlocale is asked.
int category_mask(std::string_view category) {
  static constexpr struct {
    std::string_view name;
    int mask;
  } kMasks[] = {
      {"LC_CTYPE", LC_CTYPE_MASK},       {"LC_NUMERIC", LC_NUMERIC_MASK},
      {"LC_TIME", LC_TIME_MASK},         {"LC_COLLATE", LC_COLLATE_MASK},
      {"LC_MONETARY", LC_MONETARY_MASK}, {"LC_MESSAGES", LC_MESSAGES_MASK},
      {"LC_PAPER", LC_PAPER_MASK},       {"LC_NAME", LC_NAME_MASK},
      {"LC_ADDRESS", LC_ADDRESS_MASK},   {"LC_TELEPHONE", LC_TELEPHONE_MASK},
      {"LC_MEASUREMENT", LC_MEASUREMENT_MASK}, {"LC_IDENTIFICATION", LC_IDENTIFICATION_MASK},
  };
  for (const auto& entry : kMasks) {
    if (entry.name == category) return entry.mask;
  }
  return 0;
}

std::optional<std::string> variable(std::string_view name) {
  // Unset and set-but-empty stay distinct: the first gives nullopt, the second an empty string.
  const char* value = std::getenv(std::string(name).c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// Loads the locale without making it current: the process's own locale is GTK's to set.
bool installed(std::string_view category, std::string_view name) {
  const int mask = category_mask(category);
  if (mask == 0) return false;
  locale_t locale = newlocale(mask, std::string(name).c_str(), static_cast<locale_t>(nullptr));
  if (!locale) return false;
  freelocale(locale);
  return true;
}

}  // namespace

void use_portuguese_texts() {
  for (const EnvironmentChange& change : portuguese_messages_environment(variable, installed)) {
    if (change.value) {
      setenv(change.name.c_str(), change.value->c_str(), 1);
    } else {
      unsetenv(change.name.c_str());
    }
  }
}

}  // namespace vexo
