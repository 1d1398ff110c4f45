#!/usr/bin/env bash
# zarvex.exe under Wine with the virtual adapter (make run builds what it needs
# first: the program, the FTD2XX.dll double and the simulator).
#
#   tools/run-demo.sh [SIMULATOR OPTIONS]    the demo: the simulator's prompt here,
#                                            the program under Wine in the background
#   tools/run-demo.sh client [CLIENT OPTIONS]  the sample client beside a running
#                                            demo (from a second terminal)
#
# The simulator's options (zarvex-sim --help; make run SIM_ARGS=...) go to it
# as they are, e.g. --no-answer. The port is the one of --port, else
# ZX_SIM_PORT, else a free one; the double inside the program reads it from
# ZX_SIM_PORT. The prompt comes first; the program connects once Wine is up
# (the first run makes the Wine prefix, which takes a while).
#
# quit or Ctrl-D at the prompt ends the program as its tray menu's "Выход"
# would (WM_CLOSE to its main window, so its support log gets its end line),
# waits for it, and then stops what is left of this prefix's Wine and the
# Xvfb this script started, if it started one. "Выход" in the program ends
# the demo too. A LANG whose locale this machine never generated (ru_RU.UTF-8
# on a fresh system) is compiled for Wine, so the interface follows it.
#
# Uses $DISPLAY when set, otherwise an Xvfb of its own. Overrides:
# ZX_DEMO_EXE (another Windows program to run instead of zarvex.exe),
# ZX_NATIVE_DIR, ZX_WIN_DIR (build directories), ZX_DEMO_PREFIX (the Wine
# prefix; build/wineprefix, kept between runs), ZX_DEMO_RUN (the folder the
# program runs from; build/run).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
NATIVE=${ZX_NATIVE_DIR:-$ROOT/build/native}
WIN=${ZX_WIN_DIR:-$ROOT/build/win}
EXE=${ZX_DEMO_EXE:-$WIN/zarvex.exe}
DLL=$WIN/sim/FTD2XX.dll
SIM=$NATIVE/sim/zarvex-sim
CLIENT=$WIN/zarvex-client.exe
RUN=${ZX_DEMO_RUN:-$ROOT/build/run}
STATE=$RUN/demo.env  # what the client needs to join a running demo

export WINEPREFIX=${ZX_DEMO_PREFIX:-$ROOT/build/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# --- the sample client beside a running demo ---
if [ "${1:-}" = client ]; then
  shift
  pid=
  if [ -f "$STATE" ]; then
    # shellcheck source=/dev/null
    . "$STATE"
  fi
  if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; then
    echo "run-demo: no demo is running; start it first (make run), then this in another terminal" >&2
    exit 1
  fi
  # Built on first use, and again when its source changed; a no-op otherwise.
  cmake --build "$WIN" --target zarvex-client >/dev/null
  echo "run-demo: the sample client; type beep 1, status, release, take or quit"
  exec wine "$CLIENT" "$@"
fi

# --- the demo ---
SIM_ARGS=()
PORT=${ZX_SIM_PORT:-}
while [ $# -gt 0 ]; do
  if [ "$1" = --port ] && [ $# -gt 1 ]; then
    PORT=$2
    shift 2
  else
    SIM_ARGS+=("$1")
    shift
  fi
done
if [ -n "$PORT" ] && ! [[ "$PORT" =~ ^[0-9]+$ && "$PORT" -ge 1 && "$PORT" -le 65535 ]]; then
  echo "run-demo: the port \"$PORT\" is no number from 1 to 65535" >&2
  exit 2
fi

for f in "$EXE" "$DLL" "$SIM"; do
  if [ ! -e "$f" ]; then
    echo "run-demo: $f is missing (make run builds it)" >&2
    exit 1
  fi
done

XVFB_PID=
PROGRAM_PID=
cleanup() {
  trap - EXIT INT TERM
  rm -f "$STATE"
  if [ -n "$PROGRAM_PID" ] && kill -0 "$PROGRAM_PID" 2>/dev/null; then
    # Without /f taskkill sends WM_CLOSE to the program's windows, as the
    # installer's "end a running copy" does: the main window closes and the
    # program ends the way "Выход" ends it.
    echo "run-demo: ending $(basename "$EXE")"
    wine taskkill /im "$(basename "$EXE")" >/dev/null 2>&1 || true
    for _ in $(seq 100); do
      kill -0 "$PROGRAM_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$PROGRAM_PID" 2>/dev/null && echo "run-demo: it did not end within 10 s; stopping it" >&2
  fi
  # Only this prefix's programs; other Wine sessions on the machine stay.
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start_xvfb() {
  local n
  for n in $(seq 90 199); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    # Out of the terminal's reach as Wine is: a Ctrl-C must not take the
    # display from under the program before it has been ended.
    setsid Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 50); do
      if [ -e "/tmp/.X11-unix/X$n" ]; then
        export DISPLAY=":$n"
        return 0
      fi
      kill -0 "$XVFB_PID" 2>/dev/null || break  # lost the race for that number
      sleep 0.1
    done
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  done
  echo "run-demo: could not start Xvfb" >&2
  return 1
}

# A port nobody listens on: a connection to it is refused.
free_port() {
  local p
  for _ in $(seq 100); do
    p=$((40000 + RANDOM % 20000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      echo "$p"
      return 0
    fi
  done
  return 1
}

if [ -z "${DISPLAY:-}" ]; then
  start_xvfb
fi
if [ -z "$PORT" ]; then
  PORT=$(free_port)
fi
export ZX_SIM_PORT=$PORT

mkdir -p "$RUN"
cp -f "$EXE" "$RUN/"
cp -f "$DLL" "$RUN/FTD2XX.dll"

# Wine takes the interface language from the locale, and a locale that was
# never generated on this machine falls back to English: compile the one
# asked for (LANG=ru_RU.UTF-8 make run) into the run folder once, for Wine only.
WINE_LOCALE=()
want=${LC_ALL:-${LC_MESSAGES:-${LANG:-}}}
base=${want%%.*}
base=${base%%@*}
if [ -n "$base" ] && [ "$base" != C ] && [ "$base" != POSIX ] &&
   ! locale -a 2>/dev/null | grep -qix "$base\.utf-\?8"; then
  if [ -f "/usr/share/i18n/locales/$base" ]; then
    if [ ! -d "$RUN/locale/$base.UTF-8" ]; then
      echo "run-demo: the locale $base.UTF-8 is not generated here; compiling it for Wine (once)"
      mkdir -p "$RUN/locale"
      localedef -i "$base" -f UTF-8 "$RUN/locale/$base.UTF-8" >/dev/null 2>&1 || true
    fi
    if [ -d "$RUN/locale/$base.UTF-8" ]; then
      WINE_LOCALE=(LOCPATH="$RUN/locale" LANG="$base.UTF-8" LC_ALL="$base.UTF-8")
    else
      echo "run-demo: could not compile $base.UTF-8; the program will speak English" >&2
    fi
  fi
fi

# Wine in the background, so the prompt is there at once, and in a session of
# its own: Ctrl-C at the prompt reaches the simulator and this script, never
# Wine (its server and the program would end at once); the program is ended
# by the cleanup instead, as "Выход" ends it.
setsid env "${WINE_LOCALE[@]+"${WINE_LOCALE[@]}"}" bash -c '
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "run-demo: creating the Wine prefix $WINEPREFIX (once; takes a while)"
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
  fi
  # Without a window manager Wine waits on every window hide unless this is off.
  wine reg add "HKCU\Software\Wine\X11 Driver" /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  cd "$1"
  exec wine "./$2" </dev/null >>"$1/wine.log" 2>&1
' run-demo "$RUN" "$(basename "$EXE")" &
PROGRAM_PID=$!
printf 'pid=%q\nexport DISPLAY=%q WINEPREFIX=%q ZX_SIM_PORT=%q\n' \
  "$PROGRAM_PID" "$DISPLAY" "$WINEPREFIX" "$ZX_SIM_PORT" >"$STATE"

cat <<EOF
run-demo: $(basename "$EXE") under Wine on display $DISPLAY, simulator on port $ZX_SIM_PORT;
run-demo: Wine's output goes to $RUN/wine.log. "connected" below: the program is up.
run-demo: attach plugs the virtual adapter in; touch 120 80 holds a finger down, release lifts it.
run-demo: the tray icon is in the "Wine System Tray" window at the top left; click it, then
run-demo: "Настройка" (Settings) for the settings window, "Выход" (Exit) to end the program.
run-demo: red = adapter not open, yellow = open and asked for its status, green = it answered.
run-demo: the simulator answers like the adapter (answer off stops it; quiet on hides the polls).
run-demo: the sample client, in another terminal: tools/run-demo.sh client [--no-repeats]
EOF

# The simulator keeps the terminal; whichever ends first ends the demo: "quit"
# at the prompt, or the program itself ("Выход" in its tray menu).
exec 3<&0
"$SIM" --port "$ZX_SIM_PORT" "${SIM_ARGS[@]+"${SIM_ARGS[@]}"}" <&3 &
SIM_PID=$!
exec 3<&-
status=0
wait -n "$SIM_PID" "$PROGRAM_PID" || status=$?
if kill -0 "$SIM_PID" 2>/dev/null; then
  # The program went first. The simulator gives the terminal back as it was.
  echo
  echo "run-demo: $(basename "$EXE") has ended (\"Выход\" in its tray menu); the demo ends here."
  echo "run-demo: make run starts it again."
  kill -TERM "$SIM_PID" 2>/dev/null || true
  wait "$SIM_PID" 2>/dev/null || true
  PROGRAM_PID=
  status=0
else
  wait "$SIM_PID" 2>/dev/null
fi
exit "$status"
