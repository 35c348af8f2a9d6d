#!/usr/bin/env bash
# Installs what the cross build and the Wine tests need, then builds the target-side
# dependencies (OpenSSL, cJSON, minizip) into a cache outside the work tree. Idempotent.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
CACHE=${KIVO_DEPS:-$HOME/.cache/kivo-deps}
SRC=$CACHE/src
PREFIX=$CACHE/i686
STAMP_VER=3
TRIPLE=i686-w64-mingw32
JOBS=$(nproc)

say() { printf '[setup] %s\n' "$*"; }
as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

PACKAGES=(
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-tools
  libz-mingw-w64-dev cmake make ninja-build dpkg-dev perl python3
  wine wine32:i386 xvfb xauth x11-utils fonts-wqy-zenhei locales
  clang libclang-rt-14-dev zlib1g-dev googletest openssl
)

need_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  printf '%s\n' "${missing[@]}"
}

ensure_sources() {
  local f=/etc/apt/sources.list.d/kivo-src.sources
  if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
    say "adding deb-src entries"
    as_root tee "$f" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    APT_UPDATED=0
  fi
}

APT_UPDATED=0
apt_update() { [ "$APT_UPDATED" = 1 ] || { say "apt-get update"; as_root apt-get update -qq; APT_UPDATED=1; }; }

install_packages() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    say "adding the i386 architecture (wine32)"
    as_root dpkg --add-architecture i386
    APT_UPDATED=0
  fi
  ensure_sources
  local missing; missing=$(need_packages)
  if [ -n "$missing" ]; then
    apt_update
    say "installing: $(echo $missing)"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
  else
    say "packages present"
  fi
  if ! locale -a 2>/dev/null | grep -qi '^zh_CN.utf8$'; then
    say "generating the zh_CN.UTF-8 locale"
    as_root sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
    as_root locale-gen >/dev/null
  fi
}

# Fetches a Debian source package into $SRC/<pkg>, trying each version apt knows;
# leaves the unpacked tree's path in FETCHED.
fetch_source() {
  local pkg=$1
  local dir=$SRC/$pkg
  FETCHED=$dir/tree
  [ -f "$dir/.fetched" ] && return
  apt_update
  rm -rf "$dir"; mkdir -p "$dir"
  local v
  for v in $(apt-cache showsrc "$pkg" | awk '/^Version:/ {print $2}' | sort -rV | uniq); do
    say "fetching source $pkg=$v" 
    if (cd "$dir" && apt-get source -qq --download-only "$pkg=$v" >/dev/null 2>&1 &&
        dpkg-source -x --no-check ./*.dsc tree >/dev/null 2>&1); then
      echo tree > "$dir/.fetched"; return
    fi
    say "  $pkg=$v not available, trying another version" 
    rm -rf "${dir:?}"/*
  done
  say "no source version of $pkg could be fetched" >&2; return 1
}

stamp_ok() { [ -f "$PREFIX/.stamp-$1" ] && [ "$(cat "$PREFIX/.stamp-$1")" = "$STAMP_VER" ]; }
stamp_set() { echo "$STAMP_VER" > "$PREFIX/.stamp-$1"; }

build_openssl() {
  stamp_ok openssl && { say "openssl present"; return; }
  fetch_source openssl; local s=$FETCHED
  say "building OpenSSL (static, $TRIPLE)"
  local b=$CACHE/build/openssl; rm -rf "$b"; mkdir -p "$CACHE/build"; cp -a "$s" "$b"
  # no-asm: the i386 assembly needs GOT relocations that the COFF assembler lacks.
  if ! (cd "$b" && ./Configure mingw no-shared no-tests no-asm \
      --cross-compile-prefix=$TRIPLE- --prefix="$PREFIX" --libdir=lib &&
      make -j"$JOBS" build_libs && make install_dev) >"$CACHE/build/openssl.log" 2>&1; then
    tail -30 "$CACHE/build/openssl.log"; say "OpenSSL build failed"; return 1
  fi
  stamp_set openssl
}

build_cjson() {
  stamp_ok cjson && { say "cJSON present"; return; }
  fetch_source cjson; local s=$FETCHED
  say "building cJSON"
  mkdir -p "$PREFIX/include" "$PREFIX/lib" "$CACHE/build/cjson"
  $TRIPLE-gcc-posix -O2 -c "$s/cJSON.c" -o "$CACHE/build/cjson/cJSON.o"
  $TRIPLE-ar rcs "$PREFIX/lib/libcjson.a" "$CACHE/build/cjson/cJSON.o"
  cp "$s/cJSON.h" "$PREFIX/include/"
  stamp_set cjson
}

build_minizip() {
  stamp_ok minizip && { say "minizip present"; return; }
  fetch_source minizip; local s=$FETCHED
  say "building minizip"
  local m; m=$(dirname "$(find "$s" -name unzip.c | head -1)")
  local o=$CACHE/build/minizip; mkdir -p "$o" "$PREFIX/include/minizip" "$PREFIX/lib"
  for f in unzip ioapi iowin32; do
    $TRIPLE-gcc-posix -O2 -DNOCRYPT=0 -c "$m/$f.c" -o "$o/$f.o"
  done
  $TRIPLE-ar rcs "$PREFIX/lib/libminizip.a" "$o"/*.o
  cp "$m"/unzip.h "$m"/ioapi.h "$m"/iowin32.h "$PREFIX/include/minizip/"
  stamp_set minizip
}

install_packages
mkdir -p "$SRC" "$PREFIX"
build_openssl
build_cjson
build_minizip
[ -d /usr/src/googletest ] || { say "googletest sources missing"; exit 1; }
say "dependency cache: $PREFIX"
