#!/usr/bin/env bash
# The build from a fresh clone of the committed tree, run by scripts/bench.sh build [--full]:
#   cold      scripts/build.sh into an empty build folder (the dependency cache as it stands)
#   warm      scripts/build.sh again in the same clone
#   one_file  one source of src/common touched, then rebuilt
# With --full, cold and warm run .ci/run (setup, build and the whole suite) in place of
# scripts/build.sh. Each line prints the time, the goal and their ratio (under 1 meets it).
# Not part of CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=${BENCH_SCRATCH:-$(mktemp -d /tmp/kivo-bench-build.XXXXXX)}
full=0
case "${1:-}" in
  --full) full=1 ;;
  "") ;;
  *) echo "build bench: usage: bench.sh build [--full]" >&2; exit 2 ;;
esac
unset KIVO_BUILD  # the clone builds into its own build folder
clone=$scratch/clone
rm -rf "$clone"
git clone -q "$root" "$clone"

seconds() {  # runs the command in the clone and prints its wall time in seconds
  local start end log=$scratch/$1.log
  shift
  start=$(date +%s.%N)
  if ! (cd "$clone" && "$@") >"$log" 2>&1; then
    echo "build bench: '$*' failed; its output is in $log:" >&2
    tail -20 "$log" >&2
    exit 1
  fi
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }'
}

line() {  # name, seconds, goal in seconds, note
  awk -v n="$1" -v v="$2" -v g="$3" -v note="$4" \
    'BEGIN { printf "%-18s %10.1f s   goal %.0f s  ratio %.3f  (%s)\n", n, v, g, v / g, note }'
}

if [ $full = 1 ]; then
  what="bash .ci/run: setup, build and the whole suite"
  cold=$(seconds cold bash .ci/run)
  warm=$(seconds warm bash .ci/run)
else
  what="scripts/build.sh only: the tests' time is what CI reports, or run with --full"
  cold=$(seconds cold bash scripts/build.sh)
  warm=$(seconds warm bash scripts/build.sh)
fi
touch "$clone/src/common/TextUtil.cpp"
one=$(seconds one_file bash scripts/build.sh)
echo "($what)"
line build_cold "$cold" 1800 "fresh clone, empty build folder"
line build_warm "$warm" 1800 "second run in the same clone"
line build_one_file "$one" 60 "src/common/TextUtil.cpp touched, then scripts/build.sh"
rm -rf "$clone"
