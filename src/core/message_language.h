#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexo {

// Everything the operator reads is Brazilian Portuguese, GTK's and the web engine's own texts too
// (dialog buttons, the login dialog, the file chooser). Both take them from gettext, which follows
// LANGUAGE but ignores it under a C or POSIX message locale. So the client asks for Portuguese
// messages whatever the user's locale is, and keeps that locale for everything else: numbers,
// dates, sorting and the character set stay as the user has them.

inline constexpr std::string_view kMessageLanguages = "pt_BR:pt";
// A message locale under which gettext follows LANGUAGE; the C library always has it.
inline constexpr std::string_view kNeutralMessageLocale = "C.UTF-8";

// The C library's locale categories, by the names of their environment variables.
inline constexpr std::string_view kLocaleCategories[] = {
    "LC_CTYPE", "LC_NUMERIC",   "LC_TIME",    "LC_COLLATE",   "LC_MONETARY",   "LC_MESSAGES",
    "LC_PAPER", "LC_NAME",      "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION",
};

// A variable of the process environment, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;
// Whether the C library can load the locale `name` for `category` (an LC_... name).
using LocaleLookup = std::function<bool(std::string_view category, std::string_view name)>;

struct EnvironmentChange {
  std::string name;
  std::optional<std::string> value;  // nothing: unset the variable
  bool operator==(const EnvironmentChange&) const = default;
};

// The changes that make the environment ask for Portuguese messages (see above):
// - LANGUAGE becomes kMessageLanguages;
// - a message locale that is C, POSIX or not installed becomes kNeutralMessageLocale;
// - any other category whose locale is not installed becomes C, which is what the C library
//   falls back to anyway: left as it is, it would make the whole locale fall back to C, messages
//   included;
// - when LC_ALL is set and something above has to change, LC_ALL gives way to each category set
//   on its own, to the same values.
// Nothing when the environment already asks for that, so a second call changes nothing.
std::vector<EnvironmentChange> portuguese_messages_environment(const EnvironmentLookup& environment,
                                                               const LocaleLookup& installed);

}  // namespace vexo
