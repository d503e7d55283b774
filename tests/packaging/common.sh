# Helpers shared by the packaging checks; sourced, not run.

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FALHOU: $*" >&2
  exit 1
}

# The hicolor sizes that the client installs, in pixels.
icon_sizes=(16 24 32 48 64 128 256)

# The files an installation holds, relative to the prefix, sorted.
expected_installed_files() {  # <executable> <app id>
  {
    echo "bin/$1"
    echo "share/applications/$2.desktop"
    echo "share/metainfo/$2.metainfo.xml"
    for size in "${icon_sizes[@]}"; do echo "share/icons/hicolor/${size}x${size}/apps/$2.png"; done
  } | LC_ALL=C sort
}

# Width x height of a PNG file, read from its IHDR chunk (big-endian, bytes 16 to 23).
png_size() {
  od -An -tu1 -j16 -N8 "$1" |
    awk '{ printf "%dx%d", (($1 * 256 + $2) * 256 + $3) * 256 + $4, (($5 * 256 + $6) * 256 + $7) * 256 + $8 }'
}

# Installs the build into a fresh prefix under $work and prints the prefix.
install_into_prefix() {  # <build dir>
  local prefix="$work/prefix"
  cmake --install "$1" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "cmake --install"; }
  echo "$prefix"
}
