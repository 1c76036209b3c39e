#!/usr/bin/env bash
# scripts/build.sh BUILD_DIR [--sanitize | --fuzz | --release] [--disc-from BUILD] [--target TARGET] [cmake options...]:
# configures (once) and builds everything, or TARGET.
# --sanitize: the sanitizer build of the test programs (and what they run):
# clang, which builds it in half the time GCC takes and adds its own
# warnings, with AddressSanitizer and UndefinedBehaviorSanitizer.
# --fuzz: the fuzz targets, the same with libFuzzer's coverage besides, which
# the tests do not need and which slows the game by half (cmake/KartFlags.cmake).
# --disc-from BUILD: the build takes the sample disc of the regular build in
# BUILD (brought up to date first) instead of writing its own; the setting
# stays with the build folder.
# --release: the game program alone, optimised for the main job: built
# instrumented, run on training (the menus of content/input/menu.input and a
# race of another seed than the main job's, so that the counts do not fit
# that one run), then built again with those counts and link-time
# optimisation (cmake/KartFlags.cmake, KART_PROFILE). The training runs on
# the folder's sample disc: with --disc-from it is the regular build's
# rather than one written by instrumented writers.
# --coverage: the programs (no tests, no benchmarks) with GCC's coverage
# counts at -O0 (scripts/coverage.sh measures what a person's use runs).
set -euo pipefail
dir=$1; shift
root=$(cd "$(dirname "$0")/.." && pwd)
options=()
target=()
release=0
while [ $# -gt 0 ]; do
  case $1 in
    --sanitize | --fuzz)
      fuzz=OFF
      [ "$1" = --fuzz ] && fuzz=ON
      options+=(-DKART_SANITIZE=ON -DKART_FUZZ=$fuzz -DKART_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
                -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
      if [ ${#target[@]} -eq 0 ]; then
        if [ $fuzz = ON ]; then target=(--target fuzz); else target=(--target test_programs); fi
      fi ;;
    --disc-from) options+=("-DKART_DISC_FROM=$root/$2"); shift ;;
    --target) target=(--target "$2"); shift ;;
    --release) release=1 ;;
    --coverage) options+=(-DKART_COVERAGE=ON -DKART_TESTS=OFF -DKART_BENCH=OFF -DKART_MEM_DEBUG_LEVEL=1) ;;
    *) options+=("$1") ;;
  esac
  shift
done
# One build of a folder at a time, configuring included (a sanitizer build
# that takes this one's disc builds it too); a build that waits longer than
# 20 minutes gives up.
mkdir -p "$root/$dir"
exec 9>> "$root/$dir/.build-lock"
flock -w 1200 9 || { echo "scripts/build.sh: $dir is still being built elsewhere" >&2; exit 1; }
if [ $release -eq 1 ]; then
  out=$root/$dir
  # Nothing changed since the last release build finished: it stands.
  if grep -qx 'KART_PROFILE:STRING=use' "$out/CMakeCache.txt" 2> /dev/null &&
     ninja -C "$out" -n kart | grep -q '^ninja: no work to do'; then
    exit 0
  fi
  cmake -S "$root" -B "$out" -G Ninja -DKART_TESTS=OFF -DKART_BENCH=OFF -DKART_PROFILE=generate "${options[@]}" >/dev/null
  cmake --build "$out" --target kart sample_disc
  # Counts add up from run to run: only this training's are kept.
  find "$out" -name '*.gcda' -delete
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/race" "$work/menus"
  echo "Training the game program"
  if ! { "$out/bin/kart" --disc "$out/disc" --nand "$work/race" --frames 6000 -mode race -autotest 1 -seed 2 \
           -tty system -tty game -tty script &&
         "$out/bin/kart" --disc "$out/disc" --nand "$work/menus" --frames 5100 \
           --input "$root/content/input/menu.input" -tty script; } > "$work/log" 2>&1; then
    tail -n 20 "$work/log" >&2
    echo "scripts/build.sh: the training run failed" >&2
    exit 1
  fi
  if [ -z "$(find "$out" -name '*.gcda' -print -quit)" ]; then
    echo "scripts/build.sh: the training left no counts" >&2
    exit 1
  fi
  cmake -S "$root" -B "$out" -DKART_PROFILE=use >/dev/null
  cmake --build "$out" --target kart
  exit
fi
cmake -S "$root" -B "$root/$dir" -G Ninja "${options[@]}" >/dev/null
cmake --build "$root/$dir" "${target[@]}"
