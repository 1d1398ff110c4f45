#!/usr/bin/env bash
# No user-visible text written inline: every caption, hint, box and prompt of
# the program comes from the table in core/texts.cpp, which has a Russian and
# an English column. Checked on the program's component and host folders
# (the layers below them show no text of their own but the run-time's).
#
# Flagged, outside // comments: a wide literal (L"...") holding a letter, and
# any literal holding a character beyond ASCII. A line that must keep such a
# literal (a window class, a font's name) says why with a comment
# "// not translated: <why>" on that line.
#
# Not checked, because they hold what must never be translated: the table
# itself, the key names and modifier texts, and the program's names
# (core/program.h: the main window's caption, the registry key, the title).
#
# Usage: check_texts.sh ROOT          checks the tree at ROOT
#        check_texts.sh --self-test   shows that an inline text is caught
set -u

FOLDERS="adapter input touch keys bridge ui tray events record shell core"
EXEMPT="core/texts.cpp core/key_names.cpp core/keys.cpp core/program.h"

# Prints each offending line of FILE as "FILE:LINE: text".
scan() {
  LC_ALL=C awk -v file="$2" '
    {
      line = $0
      if (line ~ /\/\/ not translated: /) next
      # Drop a // comment that is outside any literal.
      code = ""; inq = 0
      for (i = 1; i <= length(line); i++) {
        c = substr(line, i, 1)
        if (inq) {
          if (c == "\\") { code = code c substr(line, i + 1, 1); i++; continue }
          if (c == "\"") inq = 0
        } else if (c == "\"") {
          inq = 1
        } else if (c == "/" && substr(line, i + 1, 1) == "/") {
          break
        } else if (c == "\x27") {
          # a character literal: copied whole, so that a quote in it is no string
          j = index(substr(line, i + 1), "\x27")
          if (j > 0) { code = code substr(line, i, j + 1); i += j; continue }
        }
        code = code c
      }
      bad = 0
      rest = code
      while (match(rest, /L?"([^"\\]|\\.)*"/)) {
        lit = substr(rest, RSTART, RLENGTH)
        rest = substr(rest, RSTART + RLENGTH)
        if (lit ~ /[\200-\377]/) bad = 1
        if (substr(lit, 1, 1) == "L" && substr(lit, 2) ~ /[A-Za-z]/) {
          # escapes such as \n are no words
          body = substr(lit, 3, length(lit) - 3)
          gsub(/\\./, "", body)
          if (body ~ /[A-Za-z]/) bad = 1
        }
      }
      if (bad) printf "%s:%d: %s\n", file, NR, line
    }' "$1"
}

check() {
  local root=$1 bad=0 folder file rel out
  for folder in $FOLDERS; do
    [ -d "$root/$folder" ] || continue
    while IFS= read -r file; do
      rel=${file#"$root"/}
      [[ " $EXEMPT " == *" $rel "* ]] && continue
      out=$(scan "$file" "$rel")
      if [ -n "$out" ]; then
        printf '%s\n' "$out" | sed 's/$/   <- text inline; take it from core\/texts.h/'
        bad=1
      fi
    done < <(find "$root/$folder" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
  done
  return $bad
}

if [ "${1:-}" = "--self-test" ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  mkdir -p "$tmp/ui" "$tmp/tray" "$tmp/core" "$tmp/shell/win32" "$tmp/settings"
  cat > "$tmp/ui/tab.cpp" <<'SOUND'
// "Закрыть": the caption comes from the table.
void Tab::Caption(const Texts& t) { Button4.SetCaption(t[TextId::kClose]); }  // Закрыть
Label11.SetCaption(std::to_wstring(n) + L"." + L"\n");
const char* name = "Panel1";
wchar_t quote = '"'; const char* s = "x";
window_.SetFont(L"Arial", 13);  // not translated: a font's name
SOUND
  printf 'constexpr wchar_t kMainCaption[] = L"Настройка Zarvex interface";\n' > "$tmp/core/program.h"
  printf '{T::kClose, L"Закрыть", L"Close"},\n' > "$tmp/core/texts.cpp"
  printf 'damaged.push_back(L"Invalid data type");\n' > "$tmp/settings/store.cpp"
  check "$tmp" >/dev/null || { echo "self-test: a sound tree was refused"; check "$tmp"; exit 1; }
  for wrong in 'ui/device.cpp:Place(RadioGroup1, 32, 8, 185, 193, L"RadioGroup1");' \
               'tray/tray.cpp:N1{"N1", L"Настройка", [this] { N1Click(); }},' \
               'ui/hint.cpp:ComboBox1.SetHint(L"Choose"); // L"Choose"' \
               'shell/win32/box.cpp:MessageBoxW(nullptr, L"Ошибка", nullptr, 0);' \
               'ui/narrow.cpp:const char* text = "Сохранить";' \
               'ui/after.cpp:x = f(L"1") + L"sec";' \
               'core/other.cpp:const wchar_t* t = L"Exit";'; do
    file=${wrong%%:*}
    printf '%s\n' "${wrong#*:}" > "$tmp/$file"
    if check "$tmp" >/dev/null; then
      echo "self-test: not caught: $wrong"
      exit 1
    fi
    rm "$tmp/$file"
  done
  echo "self-test: every inline text caught"
  exit 0
fi

check "${1:?usage: check_texts.sh ROOT | --self-test}" && echo "no text inline"
