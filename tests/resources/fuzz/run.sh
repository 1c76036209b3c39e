#!/usr/bin/env bash
# Builds the fuzzers of the data-file readers and the script tools with clang
# and libFuzzer and runs each for a bounded time: tests/resources/fuzz/run.sh
# [SECONDS] (default 20 each). The resource formats start from the writers'
# files, the script source text from the sample disc's scripts, and the script
# loaders (one image, a package) from every image and package that the tests
# and the sample disc write.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
dir=$root/build-fuzz
seconds=${1:-20}
CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DKART_FUZZ=ON -DKART_SANITIZE=ON -DKART_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$dir" --target resources_fuzz resources_fuzz_seeds script_source_fuzz script_image_fuzz \
  script_package_fuzz
# The script loaders' seeds come from the main build's tests and sample disc
# (up to date after ./test.sh).
main=$root/build
"$root/scripts/build.sh" build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seeds" "$work/corpus" "$work/script_seeds" "$work/script_corpus" "$work/written" \
  "$work/image_seeds" "$work/image_corpus" "$work/package_seeds" "$work/package_corpus"
"$dir/bin/resources_fuzz_seeds" "$work/seeds"
# Run inside the scratch folder: inputs that exhaust the game heaps leave heap
# dumps in the working directory. Crash inputs are kept in the build folder.
cd "$work"

# The script tools' source text, seeded with the sample disc's scripts, for
# the compiler (first byte even) and the assembler (odd).
for source in "$root"/content/Scripts/*/*.vsc; do
  name=$(basename "$source")
  { printf '\x00'; cat "$source"; } > "$work/script_seeds/c_$name"
done

# The writers save what they write while KART_SCRIPT_SEEDS is set: rebuild the
# disc's script packages and run the tests that write scripts.
rm -f "$main"/disc/Scripts/*.sbn
export KART_SCRIPT_SEEDS=$work/written
cmake --build "$main" --target sample_disc >/dev/null
for tests in script_tests scripthost_tests resources_tests; do
  "$main/bin/$tests" >/dev/null 2>&1
done
unset KART_SCRIPT_SEEDS
mv "$work"/written/image-* "$work/image_seeds"
mv "$work"/written/package-* "$work/package_seeds"
echo "script loader seeds: $(ls "$work/image_seeds" | wc -l) images, $(ls "$work/package_seeds" | wc -l) packages"

fuzz() {
  local target=$1; shift
  "$dir/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/$target-" "$@"
}
fuzz resources_fuzz "$work/corpus" "$work/seeds"
fuzz script_source_fuzz "$work/script_corpus" "$work/script_seeds"
fuzz script_image_fuzz "$work/image_corpus" "$work/image_seeds"
fuzz script_package_fuzz "$work/package_corpus" "$work/package_seeds"
