#!/usr/bin/env bash
# The demo: the terminal installed in a fresh Wine prefix of its own and run against the test
# acquirer host. Usage: scripts/demo.sh [--xvfb]
#   With a DISPLAY (and no --xvfb) cashdesk.exe runs there until you close it. Otherwise it runs on
#   an Xvfb of its own, where the UI driver signs operator 01 in and saves screenshots.
# Demo keys, logins and card only (see README.md). It stops only what it started: the front end,
# its prefix's service Hostkeep and wineserver, the acquirer host and its own Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
build=${KIVO_BUILD:-$root/build}
demo=${KIVO_DEMO_DIR:-$HOME/.cache/kivo-demo}

export WINEPREFIX=$demo/prefix KIVO_TEST_DATA=$demo/data
export WINEDEBUG=-all LC_ALL=zh_CN.UTF-8 WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
xvfb_pid=
cleanup() {
  bash "$root/tests/support/wineprefix.sh" cleanup >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

shots=()
if [ "${1:-}" = "--xvfb" ] || [ -z "${DISPLAY:-}" ]; then
  # A display number nobody holds; the prefix must be made on it, so it comes first.
  n=400
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=:$n
  for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.2
  done
  xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start on $DISPLAY" >&2; exit 1; }
  shots=(--shots "$demo/shots")
fi

# A fresh prefix (code page 936), with the module-listing tasklist the agent needs.
KIVO_TASKLIST_EXE=$build/tests/tasklist/tasklist.exe bash "$root/tests/support/wineprefix.sh" setup
python3 "$root/tests/support/installkit.py" --build "$build" --folder 'C:\kivo' "${shots[@]}"
