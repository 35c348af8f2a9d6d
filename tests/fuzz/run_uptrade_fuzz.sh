#!/usr/bin/env bash
# Runs the upload fuzz target for a bounded time from a few seed inputs (a reply, a record
# line, a record file). Any crash or sanitizer report ends it non-zero with the input kept.
set -euo pipefail
fuzzer=${1:?fuzzer}
work=${2:?work folder}
seconds=${3:-45}
rm -rf "$work"
mkdir -p "$work/seeds" "$work/corpus"
printf '\x00HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\nrespcode000000' > "$work/seeds/reply"
printf '\x0d123456789012345|12345678|000001|000123|[{"code":"D01","name":"a&b<c>","price":"1.00","number":"1"}]\n' \
  > "$work/seeds/body"
printf '\x020abc\r\n1def\r\nab\r\n0ghi\n' > "$work/seeds/lines"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=12000 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/corpus" "$work/seeds"
