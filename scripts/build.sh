#!/usr/bin/env bash
# Configures and builds the cross build; the program directory lands in build/program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KIVO_BUILD:-$root/build}
export KIVO_DEPS_PREFIX=${KIVO_DEPS:-$HOME/.cache/kivo-deps}/i686
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DKIVO_DEPS_PREFIX="$KIVO_DEPS_PREFIX" >/dev/null
fi
cmake --build "$build" -j"$(nproc)"
