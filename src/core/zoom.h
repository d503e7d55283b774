#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vexo {

// Page zoom in a browser's steps, from 50 % to 300 %.
inline constexpr double kNormalZoom = 1.0;
std::span<const double> zoom_levels();

enum class ZoomChange { In, Out, Normal };

// The next step up or down from `current` (which need not be a step itself), staying at the ends;
// Normal is 100 %.
double changed_zoom(double current, ZoomChange change);

// How a zoom is kept on the disk: "1.25". Reading takes only such a plain decimal within the
// steps' range, written by any locale's rules or none: nothing otherwise.
std::string format_zoom(double level);
std::optional<double> parse_zoom(std::string_view text);

// The keys that change the zoom, in GTK's accelerator syntax. The page sees them first, as in a
// browser: they change the zoom only when the page leaves them alone. The first key of each change
// is the one the menu shows.
struct ZoomKey {
  std::string_view trigger;
  ZoomChange change;
};
std::span<const ZoomKey> zoom_keys();

}  // namespace vexo
