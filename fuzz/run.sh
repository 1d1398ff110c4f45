#!/usr/bin/env bash
# Runs fuzz targets for a bounded time each and reports what they reached.
#   fuzz/run.sh FUZZ_BUILD_DIR WORK_DIR SECONDS TARGET...
# Each target starts from its seed corpus in fuzz/corpus/TARGET (never
# written to) and the inputs it found before in WORK_DIR/corpus/TARGET. A
# finding leaves its input in WORK_DIR/findings and fails the run.
set -uo pipefail
build=$1 work=$2 seconds=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
status=0
for target in "$@"; do
  exe=$build/fuzz/fuzz_$target
  if [ ! -x "$exe" ]; then
    echo "fuzz $target: $exe is missing; build it with: make fuzz-build" >&2
    status=1
    continue
  fi
  mkdir -p "$work/corpus/$target" "$work/findings"
  args=(-max_total_time="$seconds" -timeout=10 -max_len=4096 -print_final_stats=1
        -artifact_prefix="$work/findings/$target-")
  [ -f "$here/$target.dict" ] && args+=(-dict="$here/$target.dict")
  log=$work/$target.log
  "$exe" "${args[@]}" "$work/corpus/$target" "$here/corpus/$target" >"$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  corpus=$(ls "$work/corpus/$target" | wc -l)
  if [ $rc -ne 0 ]; then
    echo "fuzz $target: FINDING after ${runs:-?} executions (exit $rc); see $log and $work/findings"
    grep -E 'ERROR|invariant broken|runtime error|SUMMARY' "$log" | head -5
    status=1
  else
    echo "fuzz $target: ${runs:-?} executions in ${seconds} s, no finding ($corpus inputs found so far in $work/corpus/$target)"
  fi
done
exit $status
