#!/usr/bin/env bash
# Run by scripts/bench.sh agent_idle [--polls N] [--cpu-seconds S] (see agent_idle.py).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BENCH_BUILD:-$root/build}
export KIVO_TESTS_DIR=$build/tests KIVO_PROGRAM_DIR=$build/program KIVO_PEERS_DIR=$root/tests/peers
export WINE=${WINE:-wine} PYTHONDONTWRITEBYTECODE=1
exec python3 "$here/agent_idle.py" --floor "$build/bench/idle_floor.exe" "$@"
