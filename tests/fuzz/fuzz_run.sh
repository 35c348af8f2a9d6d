#!/usr/bin/env bash
# One fuzz target: replays every kept crash input of tests/fuzz/crashes/NAME/ (each must now
# pass), then runs RUNS inputs from a seed corpus made afresh (seeds.py NAME and the files of
# tests/fuzz/seeds/NAME/). A crash, leak, time-out or sanitizer report ends it non-zero with the
# input left in WORK; keep it in crashes/NAME/ once the fault is mended.
#   fuzz_run.sh NAME FUZZER WORK RUNS
set -euo pipefail
name=${1:?name}
fuzzer=${2:?fuzzer}
work=${3:?work folder}
runs=${4:?runs}
here=$(cd "$(dirname "$0")" && pwd)
[ -x "$fuzzer" ] || { echo "fuzz $name: no fuzzer at $fuzzer"; exit 1; }
fuzzer=$(cd "$(dirname "$fuzzer")" && pwd)/$(basename "$fuzzer")
rm -rf "$work"
mkdir -p "$work/seeds" "$work/corpus" "$work/scratch"
python3 "$here/seeds.py" "$name" "$work/seeds"
if [ -d "$here/seeds/$name" ]; then
  cp "$here/seeds/$name"/* "$work/seeds/" 2>/dev/null || true
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Files the targets write go to memory when it can: a rename on disk flushes the file first.
scratch=$work/scratch
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch=$(mktemp -d /dev/shm/kivo-fuzz.XXXXXX)
  trap 'rm -rf "$scratch"' EXIT
fi
export KIVO_FUZZ_SCRATCH=$scratch
cd "$work"

kept=()
if [ -d "$here/crashes/$name" ]; then
  while IFS= read -r -d '' f; do kept+=("$f"); done < <(find "$here/crashes/$name" -type f -print0 | sort -z)
fi
if [ ${#kept[@]} -gt 0 ]; then
  "$fuzzer" -timeout=10 "${kept[@]}" >"$work/replay.log" 2>&1 || {
    tail -40 "$work/replay.log"
    echo "fuzz $name: a kept crash input fails again (see $work/replay.log)"
    exit 1
  }
fi

set +e
"$fuzzer" -runs="$runs" -timeout=10 -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/corpus" "$work/seeds" >"$work/fuzz.log" 2>&1
rc=$?
set -e
done_runs=$(awk '/stat::number_of_executed_units:/ {print $2}' "$work/fuzz.log" | tail -1)
speed=$(awk '/stat::average_exec_per_sec:/ {print $2}' "$work/fuzz.log" | tail -1)
if [ $rc -ne 0 ]; then
  tail -60 "$work/fuzz.log"
  echo "fuzz $name: FINDING after ${done_runs:-?} runs; input kept in $work/ (crash-*, leak-*, timeout-*)"
  exit 1
fi
if [ -z "$done_runs" ] || [ "$done_runs" -lt "$runs" ]; then
  tail -20 "$work/fuzz.log"
  echo "fuzz $name: only ${done_runs:-no} of $runs runs were made"
  exit 1
fi
echo "fuzz $name: $done_runs runs (${speed:-?}/s), ${#kept[@]} kept inputs replayed, 0 findings"
