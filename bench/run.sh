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

echo
echo "== zarvex.exe under Wine with the virtual adapter"
ZX_WIN_BUILD_DIR="$WIN_BUILD" "$BENCH_BUILD/bench/zx_latency_bench"
