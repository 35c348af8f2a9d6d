#!/usr/bin/env bash
# Checks that exactly one service control manager (services.exe) serves the test prefix: with
# two, each client reaches one of them at random and sees only the services that one knows.
set -euo pipefail
: "${WINEPREFIX:?}"
count=0
for pid in $(pgrep -x services.exe || true); do
  if tr '\0' '\n' < "/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
    count=$((count + 1))
  fi
done
if [ "$count" -ne 1 ]; then
  echo "$count service control managers run in $WINEPREFIX (one is needed)." >&2
  echo "A second 'wineboot -i' on a running server starts a second one; 'wineboot -u' does not." >&2
  exit 1
fi
echo "one service control manager in $WINEPREFIX"
