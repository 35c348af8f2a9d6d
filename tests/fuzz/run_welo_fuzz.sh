#!/usr/bin/env bash
# Runs the agent's fuzz target for a bounded time from a few seed inputs (a reply, a response
# header, an entry path). Any crash or sanitizer report ends it non-zero with the input kept.
set -euo pipefail
fuzzer=${1:?fuzzer}
work=${2:?work folder}
seconds=${3:-45}
rm -rf "$work"
mkdir -p "$work/seeds" "$work/corpus"
printf '\x00{"frequency":"10","isCheck":false,"isUpgrade":true,"url":"http://h/p.zip","versionInfo":"2.0"}' \
  > "$work/seeds/reply"
printf '\x01\x1e\x02HTTP/1.1 200 OK\r\nContent-Length: 12\r\nServer: x\r\n\r\n' > "$work/seeds/header"
printf '\x02sub/../a/./b.txt' > "$work/seeds/path"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/corpus" "$work/seeds"
