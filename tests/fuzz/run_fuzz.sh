#!/usr/bin/env bash
# Runs the reply fuzz target for a bounded time on a seed corpus made afresh from the test
# acquirer host's replies. Any crash, leak or undefined behaviour ends it non-zero and leaves
# the input in the work folder.
set -euo pipefail
fuzzer=${1:?fuzzer}
work=${2:?work folder}
seconds=${3:-60}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work/seeds" "$work/corpus"
python3 "$here/make_corpus.py" "$work/seeds"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/corpus" "$work/seeds"
