#!/usr/bin/env bash
# The long host-fault run: eight terminals of 125 trades against hosts that spoil a fifth of their
# messages, the ledgers reconciled and the secrets scan after (tests/e2e/faults). Prints the seed;
# give it again to repeat a run. Not part of CTest.
#   bash scripts/soak.sh [SEED] [TERMINALS] [TRADES]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KIVO_BUILD:-$root/build}
bash "$root/scripts/build.sh" >/dev/null
scratch=$(mktemp -d /tmp/kivo-soak.XXXXXX)
echo "soak: terminals' folders in $scratch"
cd "$root/tests/e2e/faults"
env WINEDEBUG=-all LC_ALL=zh_CN.UTF-8 PYTHONDONTWRITEBYTECODE=1 WINE="$(command -v wine)" \
  KIVO_PROGRAM_DIR="$build/program" KIVO_TESTS_DIR="$build/tests" KIVO_PEERS_DIR="$root/tests/peers" \
  KIVO_TEST_DATA="$scratch" KIVO_FAULT_SEED="${1:-$(( $(date +%s) % 100000 ))}" \
  KIVO_FAULT_TERMINALS="${2:-8}" KIVO_FAULT_TRADES="${3:-125}" \
  PYTHONPATH="$root/tests/e2e:$root/tests/peers:$root/tests/support:$root/tests/unit/dealcore" \
  python3 -m unittest -v test_host_faults
