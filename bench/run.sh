#!/usr/bin/env bash
# Runs the benchmarks and prints their figures.
#   bench/run.sh BENCH_BUILD WIN_BUILD
# BENCH_BUILD: a native Release build with -DZX_BENCH=ON (the codec benchmark, the machine model
# and the latency program); WIN_BUILD: the Windows build holding zarvex.exe,
# the FTD2XX.dll double and zx-probe.exe, which the latency program runs under Wine.
set -euo pipefail
BENCH_BUILD=${1:?usage: bench/run.sh BENCH_BUILD WIN_BUILD}
WIN_BUILD=${2:?usage: bench/run.sh BENCH_BUILD WIN_BUILD}
BENCH_BUILD=$(cd "$BENCH_BUILD" && pwd)
WIN_BUILD=$(cd "$WIN_BUILD" && pwd)

echo "== frame codec (Google Benchmark)"
"$BENCH_BUILD/bench/zx_bench"

echo
echo "== model of the real machine (virtual clock)"
"$BENCH_BUILD/bench/zx_machine_bench"

TABLE=$(mktemp)
trap 'rm -f "$TABLE"' EXIT
# The latency program's "table" lines are kept for the closing table.
latency() {
  ZX_WIN_BUILD_DIR="$WIN_BUILD" "$BENCH_BUILD/bench/zx_latency_bench" "$@" |
    while IFS= read -r line; do
      if [[ $line == table$'\t'* ]]; then echo "$line" >>"$TABLE"; else echo "$line"; fi
    done
}

echo
echo "== zarvex.exe under Wine with the virtual adapter (driver double with the receive signal)"
latency

echo
echo "== the older-driver path (driver double without the chip calls and the receive signal)"
echo "   against the bare 5 ms polling program zx-touch-baseline.exe, same session"
ZX_E2E_DRIVER=plain latency touch-baseline

echo
echo "== touch to button-down, side by side (ms)"
printf '%-8s %-12s %8s %8s %12s\n' driver program median p99 "first touch"
while IFS=$'\t' read -r _ _ driver who median p99 first; do
  printf '%-8s %-12s %8s %8s %12s\n' "$driver" "$who" "$median" "$p99" "$first"
done <"$TABLE"
