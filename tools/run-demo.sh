#!/usr/bin/env bash
# zarvex.exe under Wine with the virtual adapter (make run builds both first).
#
# The simulator's prompt runs in the foreground (type help); the program runs
# in the background under Wine, with the FTD2XX.dll double beside it so that it
# wins the DLL search. Ctrl-D or quit at the prompt ends both, and the Xvfb this
# script started, if it started one.
#
# Uses $DISPLAY when set, otherwise an Xvfb of its own. The Wine prefix
# build/wineprefix persists between runs (the first one takes a while).
# Overrides: ZX_DEMO_EXE (another Windows program to run instead of zarvex.exe),
# ZX_NATIVE_DIR, ZX_WIN_DIR (build directories).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
NATIVE=${ZX_NATIVE_DIR:-$ROOT/build/native}
WIN=${ZX_WIN_DIR:-$ROOT/build/win}
EXE=${ZX_DEMO_EXE:-$WIN/zarvex.exe}
DLL=$WIN/sim/FTD2XX.dll
SIM=$NATIVE/sim/zarvex-sim
RUN=$ROOT/build/run

for f in "$EXE" "$DLL" "$SIM"; do
  if [ ! -e "$f" ]; then
    echo "run-demo: $f is missing (make native win builds it)" >&2
    exit 1
  fi
done

export WINEPREFIX=$ROOT/build/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

XVFB_PID=
cleanup() {
  # Only this prefix's programs; other Wine sessions on the machine stay.
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
}
trap cleanup EXIT

start_xvfb() {
  local n
  for n in $(seq 90 199); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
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

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "run-demo: creating the Wine prefix $WINEPREFIX (once; takes a while)"
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
fi
# Without a window manager Wine waits on every window hide unless this is off.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1

mkdir -p "$RUN"
cp -f "$EXE" "$RUN/"
cp -f "$DLL" "$RUN/FTD2XX.dll"
ZX_SIM_PORT=$(free_port)
export ZX_SIM_PORT

echo "run-demo: $(basename "$EXE") under Wine on display $DISPLAY, simulator on port $ZX_SIM_PORT"
echo "run-demo: Wine output goes to $RUN/wine.log; attach plugs the virtual adapter in"
echo "run-demo: the tray icon is in the \"Wine System Tray\" window at the top left; click it,"
echo "run-demo: then \"Настройка\" (Settings) for the settings window, \"Выход\" (Exit) to end it."
echo "run-demo: red = adapter not open, yellow = open and asked for its status, green = it answered."
echo "run-demo: the simulator answers like the adapter (answer off stops it; quiet on hides the polls)"
(cd "$RUN" && exec wine "./$(basename "$EXE")" </dev/null >>"$RUN/wine.log" 2>&1) &

"$SIM" --port "$ZX_SIM_PORT" || true
