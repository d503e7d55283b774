#!/usr/bin/env bash
# Renders the application icon from its one SVG source into the packaging icons of the build.
# Usage: scripts/render-icons.sh            (needs the Debian packages of the `art` group)
# The rendered files are committed, so a normal build never needs these tools.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
role=ingest
source_svg="$root/art/icon/app-icon.svg"
out="$root/icons-$role"

for tool in rsvg-convert icotool png2icns; do
  command -v "$tool" >/dev/null || { echo "falta $tool: rode scripts/install-deps.sh art" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

render() {  # render <size> <file>
  rsvg-convert --width "$1" --height "$1" --format png "$source_svg" --output "$2"
}

for size in 16 24 32 48 64 128 256 512; do
  render "$size" "$work/$size.png"
done

mkdir -p "$out/hicolor"
# The installer's own names.
cp "$work/32.png" "$out/32x32.png"
cp "$work/128.png" "$out/128x128.png"
cp "$work/256.png" "$out/128x128@2x.png"
# The other sizes of the hicolor theme, installed and compiled into the executable alongside those.
for size in 16 24 48 64; do
  cp "$work/$size.png" "$out/hicolor/${size}x${size}.png"
done

# Windows: six 32-bit images; the largest is stored as PNG, as the system expects for 256 pixels.
icotool --create --bit-depth=32 --output="$out/icon.ico" \
  "$work/16.png" "$work/24.png" "$work/32.png" "$work/48.png" "$work/64.png" --raw="$work/256.png"

# macOS: every size that the icns format keeps as PNG.
png2icns "$out/icon.icns" "$work/16.png" "$work/32.png" "$work/48.png" "$work/128.png" \
  "$work/256.png" "$work/512.png" >/dev/null

echo "ícones gravados em ${out#"$root/"}"
