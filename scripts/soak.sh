#!/usr/bin/env bash
# The long end-to-end runs, not part of CTest: 1,000 trades on eight terminals against hosts that spoil a
# fifth of their messages (tests/e2e/faults), four terminals of 50 trades each ended at a seeded point
# (tests/e2e/killpoints), every writer of the settings files at once for 5 minutes (tests/e2e/writers),
# then the secrets scan of all they left. Prints the seed; give it again to repeat a run.
#   bash scripts/soak.sh [SEED]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KIVO_BUILD:-$root/build}
seed=${1:-$(( $(date +%s) % 100000 ))}
bash "$root/scripts/build.sh" >/dev/null
scratch=$(mktemp -d /tmp/kivo-soak.XXXXXX)
echo "soak: seed $seed, terminals' folders in $scratch"
export WINEDEBUG=-all LC_ALL=zh_CN.UTF-8 PYTHONDONTWRITEBYTECODE=1 WINE="$(command -v wine)" \
  KIVO_PROGRAM_DIR="$build/program" KIVO_TESTS_DIR="$build/tests" KIVO_PEERS_DIR="$root/tests/peers" \
  KIVO_TEST_DATA="$scratch" KIVO_FAULT_SEED="$seed" KIVO_FAULT_TERMINALS=8 KIVO_FAULT_TRADES=1000 \
  KIVO_KILL_SEED="$seed" KIVO_KILL_TERMINALS=4 KIVO_KILL_TRADES=50 KIVO_WRITERS_SECONDS=300 \
  PYTHONPATH="$root/tests/e2e:$root/tests/peers:$root/tests/support:$root/tests/unit/dealcore"
rc=0
for run in faults/test_host_faults killpoints/test_kill_points writers/test_writers secrets/test_secrets_scan; do
  (cd "$root/tests/e2e/${run%/*}" && python3 -m unittest -v "${run#*/}") || rc=1
done
exit $rc
