/*
 * Maps a role, matched exactly, to its accent colour, with blue otherwise.
 */
#include "core/palette.h"

namespace vexo {

std::string_view accent_colour(std::string_view role) {
  if (role == "playout") return "#22a64d";
  if (role == "ingest") return "#d83c41";
  if (role == "gc") return "#d98c1a";
  return "#2f6fd0";
}

}  // namespace vexo
