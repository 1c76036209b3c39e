#!/usr/bin/env bash
# scripts/run-benches.sh BUILD_DIR: a smoke run of every benchmark program in
# BUILD_DIR/bin, each benchmark once, so that one that crashes or fails shows.
# The timings of so short a run mean nothing and are not printed.
set -uo pipefail
status=0
for program in "$1"/bin/*_bench; do
  name=$(basename "$program")
  if output=$("$program" --benchmark_min_time=0 2>&1); then
    echo "$name: $(grep -c '^BM_' <<< "$output") benchmarks ran"
  else
    status=1
    echo "---- $name failed:"
    echo "$output"
  fi
done
exit $status
