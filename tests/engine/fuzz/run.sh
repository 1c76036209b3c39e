#!/usr/bin/env bash
# Builds the model-file fuzzer with clang and libFuzzer and runs it for a
# bounded time: tests/engine/fuzz/run.sh [SECONDS] (default 20).
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
dir=$root/build-fuzz
seconds=${1:-20}
CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DKART_FUZZ=ON -DKART_SANITIZE=ON -DKART_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$dir" --target engine_fuzz engine_fuzz_seeds
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seeds" "$work/corpus"
"$dir/bin/engine_fuzz_seeds" "$root/content" "$work/seeds"
cd "$work"
"$dir/bin/engine_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$dir/" "$work/corpus" "$work/seeds"
