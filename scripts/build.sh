#!/usr/bin/env bash
# scripts/build.sh BUILD_DIR [--sanitize] [--disc-from BUILD] [--target TARGET] [cmake options...]:
# configures (once) and builds everything, or TARGET.
# --sanitize: the sanitizer build, one configuration for the sanitizer tests
# and the fuzz targets alike (both build the same objects): clang, which builds
# it in half the time GCC takes and adds its own warnings, with
# AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's coverage. It
# builds only what those run: the test programs and the fuzz targets.
# --disc-from BUILD: the build takes the sample disc of the regular build in
# BUILD (brought up to date first) instead of writing its own; the setting
# stays with the build folder.
set -euo pipefail
dir=$1; shift
root=$(cd "$(dirname "$0")/.." && pwd)
options=()
target=()
while [ $# -gt 0 ]; do
  case $1 in
    --sanitize)
      options+=(-DKART_SANITIZE=ON -DKART_FUZZ=ON -DKART_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
                -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
      [ ${#target[@]} -eq 0 ] && target=(--target test_programs fuzz) ;;
    --disc-from) options+=("-DKART_DISC_FROM=$root/$2"); shift ;;
    --target) target=(--target "$2"); shift ;;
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
cmake -S "$root" -B "$root/$dir" -G Ninja "${options[@]}" >/dev/null
cmake --build "$root/$dir" "${target[@]}"
