/*
 * Steps a zoom factor through a fixed ascending table and converts it to and from the short text
 * kept on the disk. Stepping and reading share the table and its tolerance, so a value slightly
 * off through rounding still counts as its step. Text that fails a check yields nothing, which
 * leaves the fallback to the caller.
 */
#include "core/zoom.h"

#include <array>
#include <charconv>
#include <cmath>

namespace vexo {
namespace {

constexpr std::array kLevels{0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
// Levels closer than this are the same step (a stored 0.67 against 2/3, rounding of the engine).
constexpr double kSameStep = 0.005;

constexpr std::array kKeys{
    ZoomKey{"<Control>plus", ZoomChange::In},        ZoomKey{"<Control>equal", ZoomChange::In},
    ZoomKey{"<Control>KP_Add", ZoomChange::In},      ZoomKey{"<Control>minus", ZoomChange::Out},
    ZoomKey{"<Control>KP_Subtract", ZoomChange::Out}, ZoomKey{"<Control>0", ZoomChange::Normal},
    ZoomKey{"<Control>KP_0", ZoomChange::Normal},
};

constexpr std::size_t kMaxStoredLength = 16;

}  // namespace

std::span<const double> zoom_levels() { return kLevels; }

double changed_zoom(double current, ZoomChange change) {
  switch (change) {
    case ZoomChange::In:
      for (const double level : kLevels) {
        // The table ascends, so the first match is the nearest step up. From 0.6667 the level 0.67
        // lies within the tolerance and is passed over, giving 0.75.
        if (level > current + kSameStep) return level;
      }
      return kLevels.back();
    case ZoomChange::Out:
      for (auto level = kLevels.rbegin(); level != kLevels.rend(); ++level) {
        if (*level < current - kSameStep) return *level;
      }
      return kLevels.front();
    case ZoomChange::Normal:
      break;
  }
  return kNormalZoom;
}

// std::to_chars and std::from_chars ignore the locale, so a comma locale cannot change the file.
std::string format_zoom(double level) {
  std::array<char, 32> text{};
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), level, std::chars_format::fixed, 2);
  if (error != std::errc()) return "1";
  std::string result(text.data(), end);
  while (result.back() == '0') result.pop_back();
  // The point stops the stripping of zeros: "1.00" becomes "1." and then "1", while "2.50" ends as
  // "2.5".
  if (result.back() == '.') result.pop_back();
  return result;
}

std::optional<double> parse_zoom(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  if (text.empty() || text.size() > kMaxStoredLength) return std::nullopt;
  for (const char c : text) {
    // std::from_chars alone would also take a minus sign, "inf" and "nan".
    if ((c < '0' || c > '9') && c != '.') return std::nullopt;
  }
  double level = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), level, std::chars_format::fixed);
  // Parsing "1.2.3" stops at the second point, so the end check refuses it.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (!std::isfinite(level) || level < kLevels.front() - kSameStep || level > kLevels.back() + kSameStep) {
    return std::nullopt;
  }
  return level;
}

std::span<const ZoomKey> zoom_keys() { return kKeys; }

}  // namespace vexo
