#!/usr/bin/env bash
# Renders the three product logos from their SVG sources in art/logos into the start page's
# inicio/marcas/*.png. The PNGs are committed, so a normal build never needs these tools.
# Usage: scripts/render-logos.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" art

# Without the font rsvg-convert would quietly fall back to another face and the text would no longer
# fit the artwork.
[ -n "$(fc-list "League Spartan:style=Bold")" ] || { echo "fonte League Spartan Bold ausente" >&2; exit 1; }

out="$root/inicio/marcas"
mkdir -p "$out"
for entry in playout:620 ingest:596 gc:580; do
  role=${entry%%:*}
  width=${entry#*:}
  target="$out/logo-$role.png"
  rsvg-convert --format png --width "$width" --height 300 --output "$target" "$root/art/logos/logo-$role.svg"
  # The start page relies on this exact format; stop on anything else.
  described=$(file -b "$target")
  expected="PNG image data, $width x 300, 8-bit/color RGBA, non-interlaced"
  [ "$described" = "$expected" ] || { echo "$target: $described (esperado: $expected)" >&2; exit 1; }
  echo "$target: $described"
done
