#!/usr/bin/env bash
# Test fixture: makes a fresh Wine prefix (code page 936, no desktop integration) and keeps
# its wineserver running for the whole test run; "cleanup" ends the server.
set -euo pipefail
: "${WINEPREFIX:?}"
case "${1:-}" in
  setup)
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX" "${KIVO_TEST_DATA:?}"
    export WINEDEBUG=-all
    # Persistent server, detached from our output: CTest waits for every holder of its pipe.
    wineserver -p </dev/null >/dev/null 2>&1
    # -u, not -i: -i on a running server starts a second services.exe, and clients then reach
    # either one at random.
    wineboot -u </dev/null >/dev/null 2>&1
    # No window manager runs: unmanaged windows spare a 2 s wait on every hide or destroy, and
    # undecorated ones get their frame and caption drawn (and clickable) by Wine itself.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f </dev/null >/dev/null 2>&1
    # Wine's own tasklist prints nothing: ours lists modules, for every process of the prefix
    # (the service included) through the override in the prefix registry.
    if [ -n "${KIVO_TASKLIST_EXE:-}" ]; then
      cp "$KIVO_TASKLIST_EXE" "$WINEPREFIX/drive_c/windows/system32/tasklist.exe"
      wine reg add 'HKCU\Software\Wine\DllOverrides' /v tasklist.exe /d native /f </dev/null >/dev/null 2>&1
    fi
    acp=$(wine reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP </dev/null 2>/dev/null | tr -d '\r' | awk '/ACP/ {print $3}')
    if [ "$acp" != "936" ]; then
      echo "Wine's ANSI code page is '$acp', not 936: is the zh_CN.UTF-8 locale generated?" >&2
      exit 1
    fi
    echo "prefix ready at $WINEPREFIX (ACP $acp)"
    ;;
  cleanup)
    wineserver -k 2>/dev/null || true
    echo "wineserver ended"
    ;;
  *) echo "usage: $0 setup|cleanup" >&2; exit 2 ;;
esac
