#!/usr/bin/env bash
# Builds the resource-format fuzzer with clang and libFuzzer and runs it for a
# bounded time: tests/resources/fuzz/run.sh [SECONDS] (default 20).
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
dir=$root/build-fuzz
seconds=${1:-20}
CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DKART_FUZZ=ON -DKART_SANITIZE=ON -DKART_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$dir" --target resources_fuzz resources_fuzz_seeds script_source_fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seeds" "$work/corpus"
"$dir/bin/resources_fuzz_seeds" "$work/seeds"
# Run inside the scratch folder: inputs that exhaust the game heaps leave heap
# dumps in the working directory. Crash inputs are kept in the build folder.
cd "$work"
"$dir/bin/resources_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$dir/" "$work/corpus" "$work/seeds"

# The script tools' source text, seeded with the sample disc's scripts, for
# the compiler (first byte even) and the assembler (odd).
mkdir -p "$work/script_seeds" "$work/script_corpus"
for source in "$root"/content/Scripts/*/*.vsc; do
  name=$(basename "$source")
  { printf '\x00'; cat "$source"; } > "$work/script_seeds/c_$name"
done
"$dir/bin/script_source_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$dir/" "$work/script_corpus" "$work/script_seeds"
