#!/usr/bin/env bash
# The layering as the folders say it, checked on every #include "..." of the
# program's folders (includes name files from the repository root).
#
#   platform/   the system calls (and the driver's function list): itself only
#   framework/  the GUI framework: itself and platform/
#   link/       codec and link thread: itself and platform/
#   settings/   record, store and conversions: itself, framework/, platform/
#   core/       the interfaces the components meet through, the program's
#               names and the pure key texts: itself and the layers above
#   adapter/ input/ touch/ keys/ bridge/ ui/ mode/ tray/ events/ record/
#               the components: each only itself, core/ and the layers above
#               core/; never another component
#   shell/      TForm1, the host: every component and layer, never the tests
#   sim/        the virtual adapter: itself, link/ and platform/
#
# The program and its layers are portable code that never includes the Windows
# headers: only their win32/ folders may (the virtual adapter's driver double
# and check tool are Windows-only and exempt).
#
# Usage: check_layers.sh ROOT      checks the tree at ROOT
#        check_layers.sh --self-test   shows that a wrong include is caught
set -u

BELOW_COMPONENTS="core settings link framework platform"
COMPONENTS="adapter input touch keys bridge ui mode tray events record"
declare -A ALLOWED=(
  [platform]="platform"
  [framework]="framework platform"
  [link]="link platform"
  [settings]="settings framework platform"
  [core]="$BELOW_COMPONENTS"
  [shell]="shell $COMPONENTS $BELOW_COMPONENTS"
  [sim]="sim link platform"
)
for component in $COMPONENTS; do
  ALLOWED[$component]="$component $BELOW_COMPONENTS"
done
WINDOWS_HEADERS='windows|commctrl|shellapi|uxtheme|windowsx|shlobj|winuser'

check() {
  local root=$1 bad=0 folder file line target
  for folder in "${!ALLOWED[@]}"; do
    [ -d "$root/$folder" ] || continue
    while IFS= read -r file; do
      local rel=${file#"$root"/}
      while IFS= read -r line; do
        target=${line#*\"}
        target=${target%%\"*}
        local top=${target%%/*}
        if [[ $target != */* ]] || [[ " ${ALLOWED[$folder]} " != *" $top "* ]]; then
          echo "$rel: $folder/ may not include \"$target\""
          bad=1
        fi
      done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
      if [ "$folder" != sim ] && [[ $rel != */win32/* ]] &&
         grep -qE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($WINDOWS_HEADERS)\.h>" "$file"; then
        echo "$rel: portable code includes a Windows header"
        bad=1
      fi
    done < <(find "$root/$folder" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
  done
  return $bad
}

if [ "${1:-}" = "--self-test" ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  mkdir -p "$tmp/platform/win32" "$tmp/shell" "$tmp/settings" "$tmp/touch" "$tmp/keys" "$tmp/core"
  printf '#include "platform/d2xx.h"\n' > "$tmp/platform/platform.h"
  printf '#include <windows.h>\n#include "platform/platform.h"\n' > "$tmp/platform/win32/real.cpp"
  printf '#include "settings/settings.h"\n#include "platform/platform.h"\n' > "$tmp/shell/main_form.h"
  printf '#include "touch/touch.h"\n#include "keys/key_bindings.h"\n' >> "$tmp/shell/main_form.h"
  printf '#include "core/program.h"\n#include "touch/touch.h"\n' > "$tmp/touch/touch_pointer.h"
  printf '#include "settings/settings.h"\n' > "$tmp/core/program.h"
  check "$tmp" >/dev/null || { echo "self-test: a sound tree was refused"; exit 1; }
  for wrong in 'platform/fake.h:#include "link/usb_thread.h"' \
               'settings/store.cpp:#include "shell/main_form.h"' \
               'settings/convert.cpp:#include <windows.h>' \
               'platform/loose.h:#include "scoped.h"' \
               'touch/reach.cpp:#include "keys/key_bindings.h"' \
               'keys/up.cpp:#include "shell/main_form.h"' \
               'core/up.h:#include "touch/touch_pointer.h"'; do
    file=${wrong%%:*}
    printf '%s\n' "${wrong#*:}" > "$tmp/$file"
    if check "$tmp" >/dev/null; then
      echo "self-test: not caught: $wrong"
      exit 1
    fi
    rm "$tmp/$file"
  done
  echo "self-test: every wrong include caught"
  exit 0
fi

check "${1:?usage: check_layers.sh ROOT | --self-test}" && echo "layering holds"
