#!/usr/bin/env bash
# Runs every native fuzz target a million times (or RUNS), side by side on the machine's cores,
# each first replaying its kept crash inputs (tests/fuzz/fuzz_run.sh). Prints one line per
# target and ends non-zero when any target found something.
#   bash scripts/fuzz.sh [RUNS] [NAME...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KIVO_BUILD:-$root/build}
runs=${1:-1000000}
shift || true
bash "$root/scripts/build.sh" >/dev/null
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in "$build"/fuzz/fuzz_*; do
    [ -f "$f" ] && [ -x "$f" ] && names+=("$(basename "$f")")
  done
fi
[ ${#names[@]} -gt 0 ] || { echo "fuzz.sh: no fuzz targets in $build/fuzz" >&2; exit 2; }
out=$(mktemp -d /tmp/kivo-fuzz.XXXXXX)
trap 'rm -rf "$out"' EXIT
export KIVO_DIST=$root/dist
printf '%s\n' "${names[@]}" | xargs -P "$(nproc)" -I{} sh -c \
  'bash "$1/tests/fuzz/fuzz_run.sh" "$2" "$3/fuzz/$2" "$3/fuzz/work-full/$2" "$4" > "$5/$2.out" 2>&1; echo $? > "$5/$2.rc"' \
  _ "$root" {} "$build" "$runs" "$out"
rc=0
for n in "${names[@]}"; do
  tail -1 "$out/$n.out"
  [ "$(cat "$out/$n.rc")" = 0 ] || { rc=1; sed -n '1,40p' "$out/$n.out"; }
done
exit $rc
