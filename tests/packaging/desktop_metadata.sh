#!/usr/bin/env bash
# The installed desktop entry and AppStream metadata pass their validators and name the client as
# it is installed: the executable, the icon, the window class and the release of this build.
# Usage: desktop_metadata.sh <build dir> <executable> <app id> <product name> <version> <summary>
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$1 executable=$2 app_id=$3 product=$4 version=$5 summary=$6

prefix=$(install_into_prefix "$build")
desktop="$prefix/share/applications/$app_id.desktop"
metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"

# desktop-file-validate exits 0 on mere warnings; any remark at all fails here.
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
# appstreamcli passes on warnings and infos; here every issue it reports fails, but one: AppStream
# before 1.0 (Debian 12 has 0.16) does not know the <developer> element yet.
appstream_check() {  # <what> <appstreamcli arguments...>
  local what=$1
  shift
  appstreamcli "$@" >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log" >&2; fail "appstreamcli $what"; }
  local issues
  issues=$(grep -E '^ *[EWI]: ' "$work/appstream.log" | grep -Ev '^ *I: [^ ]+ unknown-tag developer$' || true)
  [ -z "$issues" ] || fail "appstreamcli $what: $issues"
}
appstream_check validate validate --no-net "$metainfo"
appstream_check validate-tree validate-tree --no-net "$prefix"

entry() {  # value of a key in the [Desktop Entry] group
  awk -F= -v key="$1" '/^\[/ { group = $0 } group == "[Desktop Entry]" && $1 == key { sub(/^[^=]*=/, ""); print; exit }' "$desktop"
}
check_entry() {
  [ "$(entry "$1")" = "$2" ] || fail "$1 é '$(entry "$1")', esperado '$2'"
}
check_entry Type Application
check_entry Name "$product"
check_entry Exec "$executable"
check_entry Icon "$app_id"
check_entry StartupWMClass "$app_id"
# The one description of the client, naming the four products.
check_entry Comment "$summary"
for product_name in Playout Ingest GC MAM; do
  [[ $summary == *"$product_name"* ]] || fail "a descrição não cita $product_name: '$summary'"
done
[ -x "$prefix/bin/$(entry Exec)" ] || fail "Exec não aponta para o programa instalado"
[ -f "$prefix/share/icons/hicolor/32x32/apps/$(entry Icon).png" ] || fail "Icon não aponta para um ícone instalado"

has() { grep -Fq -- "$1" "$metainfo" || fail "metainfo sem $1"; }
has "<id>$app_id</id>"
has "<name>$product</name>"
has "<summary>$summary</summary>"
has "<launchable type=\"desktop-id\">$app_id.desktop</launchable>"
has "<project_license>LicenseRef-proprietary</project_license>"
has "<content_rating type=\"oars-1.1\"/>"
has "<name>Vexo Media</name>"
grep -Eq "<release version=\"$version\" date=\"[0-9]{4}-[0-9]{2}-[0-9]{2}\"" "$metainfo" ||
  fail "metainfo sem a versão $version datada"
echo "entrada de área de trabalho e metainfo válidas"
