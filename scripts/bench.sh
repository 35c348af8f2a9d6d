#!/usr/bin/env bash
# Builds and runs a benchmark of bench/ under Wine in a fresh scratch prefix:
#   bash scripts/bench.sh NAME   (bench/NAME_bench or bench/NAME)
#   bash scripts/bench.sh all    (every bench)
# Each bench prints one line per figure: its value, the floor measured in the same run and
# their ratio. Not part of CTest; nothing here judges the figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KIVO_BUILD:-$root/build}
want=${1:?usage: bench.sh NAME|all}

names=()
if [ "$want" = all ]; then
  for d in "$root"/bench/*/; do
    [ -f "$d/CMakeLists.txt" ] && names+=("$(basename "$d")")
  done
elif [ -f "$root/bench/${want}_bench/CMakeLists.txt" ]; then
  names=("${want}_bench")
elif [ -f "$root/bench/$want/CMakeLists.txt" ]; then
  names=("$want")
else
  echo "bench.sh: no bench/${want}_bench or bench/$want" >&2
  exit 2
fi
[ ${#names[@]} -gt 0 ] || { echo "bench.sh: no benches" >&2; exit 2; }

bash "$root/scripts/build.sh" >/dev/null
cmake --build "$build" --target "${names[@]}" >/dev/null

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
  exe=$build/bench/$n.exe
  echo "== $n"
  mkdir -p "$scratch/$n"
  wine "$exe" "Z:${scratch//\//\\}\\$n\\" </dev/null || rc=$?
done
exit $rc
