#!/usr/bin/env bash
# scripts/coverage.sh [--seams-apart]: how much of the game a person's use
# runs. Builds the programs with GCC's coverage counts at -O0 in
# build-coverage/ (scripts/build.sh --coverage, taking the regular build's
# sample disc), then, from zeroed counts:
#   - runs every README block against it (scripts/check-readme-commands.sh
#     build-coverage: the README's online blocks start kartd as written);
#   - plays what a person reaches with input scripts: every racer's special
#     move, every mission, the menus into each mode, a time trial and a
#     window (scripts/coverage-play.py);
# and sums the counts up per folder of src/ (scripts/coverage-summary.py):
# the functions and lines run, then the functions never run, by file.
# --seams-apart takes the service-interface defaults replaced at start-up
# out of the figures and lists them.
# Everything runs at a lower priority and at most three game runs at once.
# The outputs stay in build-coverage/coverage/: readme.txt, play.txt and the
# play runs' logs, summary.txt. Not part of CI: on the shared 8-core build
# machine it took 11 to 14 minutes, and 7 more to build from a cold compiler
# cache (docs/COVERAGE.md).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seams=()
while [ $# -gt 0 ]; do
  case $1 in
    --seams-apart) seams=(--seams-apart) ;;
    *) echo "usage: scripts/coverage.sh [--seams-apart]" >&2; exit 2 ;;
  esac
  shift
done
began=$(date +%s)
say() { echo "coverage: $* ($(( $(date +%s) - began )) s)"; }

# The coverage build takes the regular build's disc, which must be configured.
if [ ! -e build/CMakeCache.txt ]; then
  nice -n 10 scripts/build.sh build --target sample_disc || exit 1
fi
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4} \
  nice -n 10 scripts/build.sh build-coverage --coverage --disc-from build || exit 1
say "built"

# The counts of this run alone.
find build-coverage -name '*.gcda' -delete
out=build-coverage/coverage
rm -rf "$out"
mkdir -p "$out"

READMECHECK_TIMEOUT=${READMECHECK_TIMEOUT:-1200} nice -n 10 scripts/check-readme-commands.sh build-coverage \
  > "$out/readme.txt" 2>&1
# The block that runs a test program fails here: this build has no tests.
grep -E '^(FAILED|DIFFERS)' "$out/readme.txt"
say "README blocks: $(tail -n 1 "$out/readme.txt")"

nice -n 10 python3 scripts/coverage-play.py --jobs 3 build-coverage "$out/play" > "$out/play.txt" 2>&1 ||
  { tail -n 5 "$out/play.txt"; exit 1; }
grep -v ' s  played$' "$out/play.txt"
say "played"

nice -n 10 python3 scripts/coverage-summary.py "${seams[@]}" build-coverage > "$out/summary.txt" || exit 1
# The table and the defaults taken apart; the never-run functions are in the file.
sed '/^functions never run, by file/q' "$out/summary.txt"
say "done: the whole summary, with the functions never run by file, is $out/summary.txt"
