#!/usr/bin/env bash
# The release zip holds exactly the files of packaging/files.txt under its one
# top folder: nothing missing, nothing extra, and never the adapter's driver
# (nor its double) or a test tool. Every picture the user guide shows is in
# the list. Usage: packaging/check-dist.sh [DIST_DIR]
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
DIST=${1:-$ROOT/dist}
NAME=zarvex-4.02-win64
ZIP=$DIST/$NAME.zip
LIST=$ROOT/packaging/files.txt
status=0
fail() { echo "check-dist: $*" >&2; status=1; }

[ -f "$ZIP" ] || { echo "check-dist: $ZIP is missing (make dist builds it)" >&2; exit 1; }
[ -f "$DIST/zarvex-4.02-setup.exe" ] || fail "$DIST/zarvex-4.02-setup.exe is missing"

want=$(awk '!/^#/ && NF { print "'"$NAME"'/" $1 }' "$LIST" | sort)
got=$(unzip -Z1 "$ZIP" | grep -v '/$' | sort)
if [ "$want" != "$got" ]; then
  fail "the zip does not hold exactly the listed files (< listed only, > zip only):"
  diff <(echo "$want") <(echo "$got") | grep '^[<>]' >&2 || true
fi
if unzip -Z1 "$ZIP" | grep -v '/$' | grep -i -v "^$NAME/" >/dev/null; then
  fail "files outside the top folder $NAME/"
fi

forbidden='(^|/)(ftd2xx[^/]*\.(dll|lib|def)|zx-[^/]*|ftd2xx-check[^/]*|zarvex-sim[^/]*|[^/]*\.(pdb|a|obj|o))$'
if unzip -Z1 "$ZIP" | grep -i -E "$forbidden" >&2; then
  fail "the driver, its double or a test tool is in the zip"
fi

for img in $(grep -o '](images/[^)]*)' "$ROOT/docs/user-guide.md" | sed 's/^](//; s/)$//' | sort -u); do
  grep -q "^$img[[:space:]]" "$LIST" || fail "the guide shows $img, which files.txt does not list"
done

[ $status = 0 ] && echo "check-dist: $ZIP holds exactly the listed files"
exit $status
