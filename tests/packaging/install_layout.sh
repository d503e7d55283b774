#!/usr/bin/env bash
# `cmake --install` into an empty prefix lays out exactly the client, its desktop entry, its AppStream
# metadata and one hicolor icon per size, each icon as large as its folder says.
# Usage: install_layout.sh <build dir> <executable> <app id>
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$1 executable=$2 app_id=$3

prefix=$(install_into_prefix "$build")
actual=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
diff -u <(expected_installed_files "$executable" "$app_id") <(echo "$actual") ||
  fail "os arquivos instalados não são os esperados"

[ -x "$prefix/bin/$executable" ] || fail "bin/$executable não é executável"
cmp -s "$build/$executable" "$prefix/bin/$executable" || fail "bin/$executable não é o programa compilado"
for size in "${icon_sizes[@]}"; do
  icon="share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  [ "$(png_size "$prefix/$icon")" = "${size}x${size}" ] || fail "$icon tem $(png_size "$prefix/$icon")"
done
echo "instalação correta em $prefix"
