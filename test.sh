#!/usr/bin/env bash
# Builds and runs every test. Each test program runs whole in one process
# (ctest lists one test per program; a failing program's output names its
# failing cases), but for the long whole-game cases a program names for
# ctest one by one (kart_add_test_program's SPLIT); then the cases of all
# programs are counted.
# --sanitize runs them under AddressSanitizer and UndefinedBehaviorSanitizer,
# in the sanitizer build (scripts/build.sh --sanitize, build-sanitize/).
set -euo pipefail
cd "$(dirname "$0")"

if [ "${1:-}" = "--sanitize" ]; then
  scripts/install-deps.sh --clang
  dir=build-sanitize
  # A smaller quarantine of freed C-library blocks than the sanitizer's
  # 256 MiB: the game's own objects live in its heaps, which the quarantine
  # does not hold; the drawing driver's buffers, freed every frame, went
  # round 256 MiB of fresh pages before any was reused, a page fault each.
  export ASAN_OPTIONS=quarantine_size_mb=32${ASAN_OPTIONS:+:$ASAN_OPTIONS}
  scripts/build.sh "$dir" --sanitize
else
  scripts/install-deps.sh
  dir=build
  scripts/build.sh "$dir"
fi

status=0
# Two test programs a core: many of them wait for much of their run (on a
# game that keeps real time, a link's answer, a time-out), and with one a
# core both cores often stood idle (on two cores the regular tests took
# 122 s so, 104 s with two a core).
jobs=$(($(nproc) * 2))
# The online races (label realtime) keep real time, and starved they fail (a
# console held up too long is taken for gone): from the start, at this
# script's priority, in a ctest of their own (run in tests/, so that its log
# is kept apart), while every other test program runs beside them at the
# lowest priority and takes the rest. Unsanitized they need a tenth of a
# core each and run side by side; sanitized they need most of two cores, and
# their tests say to run one at a time. The cases timed on the wall clock
# from a SIGINT come with them. Both ctests read the lists of cases a
# program gives ctest, which ctest writes when the program is newer: one
# listing first, so that they do not write them at once.
ctest --test-dir "$dir" -N > /dev/null
ctest --test-dir "$dir/tests" --output-on-failure --timeout 600 -j 4 -L realtime > "$dir/realtime.out" 2>&1 &
realtime=$!
nice -n 19 ctest --test-dir "$dir" --output-on-failure --timeout 600 -j "$jobs" -LE realtime || status=$?
wait "$realtime" || status=$?
cat "$dir/realtime.out"
logs="$dir/Testing/Temporary/LastTest.log $dir/tests/Testing/Temporary/LastTest.log"
# A case that started and neither passed nor was skipped failed, crashes
# included; a program that failed outside its cases counts as one.
# shellcheck disable=SC2086 # the logs are paths without spaces
count() { cat $logs | grep -c "$1" || true; }
started=$(count '^\[ RUN      \]')
passed=$(count '^\[       OK \]')
skipped=$(count '^\[  SKIPPED \] .* ([0-9]* ms)$')
failed=$((started - passed - skipped))
[ "$status" -ne 0 ] && [ "$failed" -eq 0 ] && failed=1
echo "cases: $passed passed, $failed failed, $skipped skipped"
exit $status
