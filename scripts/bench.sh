#!/usr/bin/env bash
# Builds and runs a benchmark of bench/ under Wine in a fresh scratch prefix:
#   bash scripts/bench.sh NAME [ARGS]   (bench/NAME_bench or bench/NAME; ARGS go to a script bench)
#   bash scripts/bench.sh all           (every bench, each with its defaults)
# Each bench prints one line per figure: its value, the floor measured in the same run, their
# ratio and the goal of that ratio. Not part of CTest; nothing here judges the figures.
# A folder with a run.sh is a script bench: run.sh runs it (with BENCH_BUILD, BENCH_SCRATCH and
# the scratch prefix set); one with a CMakeLists.txt and no run.sh is a program run under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KIVO_BUILD:-$root/build}
want=${1:?usage: bench.sh NAME [ARGS]|all}
shift
is_bench() { [ -f "$1/CMakeLists.txt" ] || [ -f "$1/run.sh" ]; }

names=()
if [ "$want" = all ]; then
  for d in "$root"/bench/*/; do
    is_bench "$d" && names+=("$(basename "$d")")
  done
elif is_bench "$root/bench/${want}_bench"; then
  names=("${want}_bench")
elif is_bench "$root/bench/$want"; then
  names=("$want")
else
  echo "bench.sh: no bench/${want}_bench or bench/$want" >&2
  exit 2
fi
[ ${#names[@]} -gt 0 ] || { echo "bench.sh: no benches" >&2; exit 2; }

targets=()
for n in "${names[@]}"; do
  [ -f "$root/bench/$n/CMakeLists.txt" ] && targets+=("$n")
done
bash "$root/scripts/build.sh" >/dev/null
[ ${#targets[@]} -eq 0 ] || cmake --build "$build" --target "${targets[@]}" >/dev/null

scratch=$(mktemp -d /tmp/kivo-bench.XXXXXX)
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all LC_ALL=zh_CN.UTF-8
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
wineboot -u </dev/null >/dev/null 2>&1

rc=0
for n in "${names[@]}"; do
  echo "== $n"
  mkdir -p "$scratch/$n"
  if [ -f "$root/bench/$n/run.sh" ]; then
    BENCH_BUILD=$build BENCH_SCRATCH=$scratch/$n bash "$root/bench/$n/run.sh" "$@" </dev/null || rc=$?
  else
    wine "$build/bench/$n.exe" "Z:${scratch//\//\\}\\$n\\" </dev/null || rc=$?
  fi
done
exit $rc
