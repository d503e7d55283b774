#!/usr/bin/env bash
# CPack builds a .deb of the client: named after the executable, of this version and architecture,
# with Depends computed from the libraries the binary links, and holding exactly the installed files.
# Usage: deb_package.sh <build dir> <executable> <app id> <version> <summary>
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$1 executable=$2 app_id=$3 version=$4 summary=$5

cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "esperado um .deb, vieram: ${debs[*]}"
deb=${debs[0]}
architecture=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "${executable}_${version}_${architecture}.deb" ] || fail "nome do pacote: $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "$executable" ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$architecture" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = "video" ] || fail "Section: $(field Section)"
[[ $(field Maintainer) == "Vexo Media <"*">" ]] || fail "Maintainer: $(field Maintainer)"
[ "$(field Description | head -n 1)" = "$summary" ] || fail "Description: $(field Description | head -n 1)"
depends=$(field Depends)
for library in libgtk-4-1 libwebkitgtk-6.0-4 libcurl4 libc6; do
  [[ ", $depends," =~ ,\ $library[\ ,] ]] || fail "Depends sem $library: $depends"
done

# tar listing: mode, owner, size, date, time, path.
dpkg-deb -c "$deb" >"$work/contents"
actual=$(awk '$1 !~ /^d/ { print $6 }' "$work/contents" | sed 's|^\./usr/||' | LC_ALL=C sort)
diff -u <(expected_installed_files "$executable" "$app_id") <(echo "$actual") ||
  fail "o .deb não tem os arquivos esperados"
awk -v bin="./usr/bin/$executable" '$6 == bin && $1 == "-rwxr-xr-x" && $2 == "root/root" { found = 1 } END { exit !found }' \
  "$work/contents" || fail "usr/bin/$executable sem modo 0755 de root"
echo "pacote $(basename "$deb") correto"
