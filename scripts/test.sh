#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs every test under Wine and Xvfb.
# Usage: scripts/test.sh [ctest arguments...]   (for example: -L unit, -R common_cfg)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
build=${KIVO_BUILD:-$root/build}

# Xvfb for the dialog tests: one display for the run (KIVO_DISPLAY, else a random one), no window manager.
display=${KIVO_DISPLAY:-:$((200 + RANDOM % 100))}
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 50); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.2
done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start on $display" >&2; exit 1; }

cd "$build"
# The window tests share one display and one prefix; under a loaded machine a few of them
# (docs/wine.md, "Tests that can fail under load") miss a window by a hair. A test that fails is
# run up to twice more, and each one that needed it is named, so a flake shows without sinking a run.
set +e
ctest --output-on-failure -j"$(nproc)" --repeat until-pass:3 "$@" | tee ctest.out
rc=${PIPESTATUS[0]}
set -e
grep -E "Test +#[0-9]+: .*(Failed|Timeout)" ctest.out | sed 's/^/needed another run (or failed every time): /' || true
exit "$rc"
