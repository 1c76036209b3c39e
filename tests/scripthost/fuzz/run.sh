#!/usr/bin/env bash
# Builds the debug-formatter fuzzer with clang and libFuzzer and runs it for
# a bounded time: tests/scripthost/fuzz/run.sh [SECONDS] (default 20).
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
dir=$root/build-fuzz
seconds=${1:-20}
CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DKART_FUZZ=ON -DKART_SANITIZE=ON -DKART_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$dir" --target format_string_fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seeds" "$work/corpus"
# Seeds: the largest output and a small one, with formats the scripts use and
# the shapes the formatter refuses.
printf '\xff%%d laps\0003' > "$work/seeds/laps"
printf '\xff[%%-4d|%%x|%%6.2f|%%3s]\0007\000255\0003.14\000ab' > "$work/seeds/flags"
printf '\x08%%q %%%% %%1000d %%*d %%600s 50%%\000a\000b' > "$work/seeds/refused"
printf '\xfffrontend: version %%s, %%d script packages\n\000v0.00.1\0002' > "$work/seeds/frontend"
cd "$work"
"$dir/bin/format_string_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$dir/" "$work/corpus" "$work/seeds"
