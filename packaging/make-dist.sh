#!/usr/bin/env bash
# Builds the release from a finished Windows build (make dist runs it):
#   dist/zarvex-<version>-win64.zip    the portable folder, zipped
#   dist/zarvex-<version>-setup.exe    the installer (packaging/zarvex.nsi)
# Both carry exactly the files of packaging/files.txt, staged first in
# build/dist/zarvex-<version>-win64/. The documents are turned into HTML here.
#
# Usage: packaging/make-dist.sh [WIN_BUILD_DIR [OUT_DIR]]
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
WIN=${1:-$ROOT/build/win}
OUT=${2:-$ROOT/dist}
VERSION=4.02
NAME=zarvex-$VERSION-win64
WORK=$ROOT/build/dist
STAGE=$WORK/$NAME

die() { echo "make-dist: $*" >&2; exit 1; }

for tool in cmark-gfm zip makensis; do
  command -v "$tool" >/dev/null || die "$tool is missing (make deps installs it)"
done
[ -f "$WIN/zarvex.exe" ] || die "$WIN/zarvex.exe is missing (make win builds it)"

rm -rf "$WORK"
mkdir -p "$STAGE" "$OUT"

# Each document as one HTML page; the guide's pictures stay beside it in images/.
html() {
  local md=$1 title=$2
  cat <<HEAD
<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>$title</title>
<style>
body { font-family: Segoe UI, Arial, sans-serif; max-width: 52em; margin: 2em auto; padding: 0 1em; line-height: 1.45; color: #222; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #bbb; padding: .3em .6em; text-align: left; vertical-align: top; }
th { background: #eee; }
code { background: #f3f3f3; padding: 0 .2em; }
pre { background: #f3f3f3; padding: .6em; overflow-x: auto; }
img { border: 1px solid #ccc; max-width: 100%; }
</style>
</head>
<body>
HEAD
  cmark-gfm --extension table --extension autolink "$md"
  printf '</body>\n</html>\n'
}
html "$ROOT/docs/user-guide.md" "Zarvex Interface: user guide" >"$WORK/user-guide.html"
html "$ROOT/docs/client-protocol.md" "Zarvex Interface: talking to it from your own program" \
  >"$WORK/client-protocol.html"

cp "$ROOT/LICENSE" "$WORK/LICENSE.txt"

# Stage every listed file; note the NSIS lines as we go.
: >"$WORK/files.nsh"
: >"$WORK/unfiles.nsh"
declare -A dirs=()
while read -r dest src; do
  [ -z "$dest" ] || [ "${dest:0:1}" = "#" ] && continue
  case "$src" in
    /*) from=$src ;;
    build/win/*) from=$WIN/${src#build/win/} ;;
    build/dist/*) from=$WORK/${src#build/dist/} ;;
    *) from=$ROOT/$src ;;
  esac
  [ -f "$from" ] || die "$from is missing (listed for $dest in packaging/files.txt)"
  mkdir -p "$STAGE/$(dirname "$dest")"
  if [ "${dest##*.}" = txt ]; then
    sed 's/\r*$/\r/' "$from" >"$STAGE/$dest"  # CRLF, as Windows' own tools expect
  else
    cp "$from" "$STAGE/$dest"
  fi
  dir=$(dirname "$dest")
  win=${dest//\//\\}
  if [ "$dir" = . ]; then
    echo "SetOutPath \"\$INSTDIR\"" >>"$WORK/files.nsh"
  else
    echo "SetOutPath \"\$INSTDIR\\${dir//\//\\}\"" >>"$WORK/files.nsh"
    dirs[$dir]=1
  fi
  echo "File \"$STAGE/$dest\"" >>"$WORK/files.nsh"
  echo "Delete \"\$INSTDIR\\$win\"" >>"$WORK/unfiles.nsh"
done <"$ROOT/packaging/files.txt"
echo "SetOutPath \"\$INSTDIR\"" >>"$WORK/files.nsh"
# Folders after their files, deepest first; RMDir leaves a folder that still
# holds something of the user's.
for dir in $(printf '%s\n' "${!dirs[@]}" | sort -r); do
  echo "RMDir \"\$INSTDIR\\${dir//\//\\}\"" >>"$WORK/unfiles.nsh"
done

rm -f "$OUT/$NAME.zip"
(cd "$WORK" && zip -q -X -r "$OUT/$NAME.zip" "$NAME")

makensis -V2 -WX -INPUTCHARSET UTF8 -DVERSION="$VERSION" -DSTAGE="$STAGE" -DLISTS="$WORK" \
  -DICON="$ROOT/shell/win32/zarvex.ico" -DOUTFILE="$OUT/zarvex-$VERSION-setup.exe" \
  "$ROOT/packaging/zarvex.nsi"

echo "make-dist: $OUT/$NAME.zip"
echo "make-dist: $OUT/zarvex-$VERSION-setup.exe"
