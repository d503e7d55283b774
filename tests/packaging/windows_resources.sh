#!/usr/bin/env bash
# The Windows resource script compiles with mingw-w64's windres and links into a Windows executable
# that carries, as read back from the file: the language-neutral Unicode version block of this build,
# the icon group 32512 with six 32-bit images of 16 to 256 pixels, and the manifest asking for the
# common controls 6.0.0.0.
# Usage: windows_resources.sh <vexo.rc> <product name> <version> <executable>
# Exits 77 (skipped) when the mingw-w64 tools are not installed.
set -euo pipefail
source "$(dirname "$0")/common.sh"
rc=$1 product=$2 version=$3 executable=$4

windres=x86_64-w64-mingw32-windres
cc=x86_64-w64-mingw32-gcc
for tool in "$windres" "$cc" wrestool icotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool não está instalado (pacotes binutils-mingw-w64-x86-64, gcc-mingw-w64-x86-64, icoutils)"
    exit 77
  fi
done

"$windres" --output-format=coff --input="$rc" --output="$work/vexo.res.o" || fail "windres não compilou $rc"
printf 'int main(void) { return 0; }\n' >"$work/main.c"
"$cc" -mwindows -o "$work/$executable.exe" "$work/main.c" "$work/vexo.res.o" || fail "o executável não ligou"
exe="$work/$executable.exe"

# Resource directory as wrestool reads it from the file.
wrestool --list "$exe" >"$work/resources"
has_resource() {  # <type> <name>: present, and language neutral
  grep -Eq -- "^--type=$1 --name=$2 --language=0 " "$work/resources" ||
    { cat "$work/resources" >&2; fail "sem o recurso tipo $1 nome $2 em língua neutra"; }
}
has_resource 14 32512   # RT_GROUP_ICON
has_resource 16 1       # RT_VERSION
has_resource 24 1       # RT_MANIFEST
[ "$(grep -c -- '^--type=14 ' "$work/resources")" -eq 1 ] || fail "mais de um grupo de ícones"

# The icon group, rebuilt into an .ico by wrestool: the six sizes, all 32 bits per pixel.
wrestool --extract --type=14 --name=32512 --output="$work/group.ico" "$exe"
icotool --list "$work/group.ico" | sed -E 's/.*--width=([0-9]+) --height=([0-9]+) --bit-depth=([0-9]+).*/\1x\2@\3/' >"$work/icons"
diff -u <(printf '%s\n' 16x16@32 24x24@32 32x32@32 48x48@32 64x64@32 256x256@32) "$work/icons" ||
  fail "o grupo 32512 não tem as seis imagens de 32 bits"

# The manifest, byte for byte as stored.
wrestool --extract --raw --type=24 --name=1 "$exe" >"$work/manifest.xml"
grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' <(tr -s ' \n' ' ' <"$work/manifest.xml") ||
  fail "o manifesto não pede Common-Controls 6.0.0.0"

# The version block, decompiled from the executable.
"$windres" --input="$exe" --output-format=rc |
  sed -n '/VERSIONINFO/,/^END/p' | sed -E 's/^[[:space:]]+//' >"$work/version.rc" || true
[ -s "$work/version.rc" ] || fail "o bloco de versão não pôde ser lido"
numeric=$(echo "$version" | awk -F. '{ printf "%d, %d, %d, 0", $1, $2, $3 }')
expect_line() {
  grep -Fxq -- "$1" "$work/version.rc" || { cat "$work/version.rc" >&2; fail "bloco de versão sem: $1"; }
}
expect_line "FILEVERSION $numeric"
expect_line "PRODUCTVERSION $numeric"
expect_line 'BLOCK "000004b0"'          # language neutral, Unicode
expect_line 'VALUE "Translation", 0x0, 1200'
expect_line 'VALUE "CompanyName", "vexomedia"'
expect_line "VALUE \"FileDescription\", \"$product\""
expect_line "VALUE \"ProductName\", \"$product\""
expect_line "VALUE \"FileVersion\", \"$version\""
expect_line "VALUE \"ProductVersion\", \"$version\""
grep -Eq '^VALUE "LegalCopyright", L?".*Vexo Media"$' "$work/version.rc" || fail "LegalCopyright não nomeia a Vexo Media"
echo "recursos do Windows corretos"
