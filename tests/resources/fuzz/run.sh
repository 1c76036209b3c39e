#!/usr/bin/env bash
# Builds every fuzz target in the fuzzing build (build-fuzz/: clang,
# libFuzzer, the sanitizers, -O2; each is declared beside its subsystem's
# tests, see cmake/KartFuzz.cmake) and runs them all at once for a bounded
# time, sharing the cores:
#   tests/resources/fuzz/run.sh [--built] [SECONDS]
# --built runs the targets as they are built, without building them first.
# SECONDS (default 60) is the wall time of the whole run. Only libFuzzer's own
# lines are kept (the targets' standard error is closed): a target's whole log
# when it fails, its closing statistics otherwise. A crashing input is kept in
# build-fuzz/ as <target>-crash-....
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
dir=$root/build-fuzz
build=1
if [ "${1:-}" = --built ]; then
  build=0
  shift
fi
seconds=${1:-60}
if [ "$build" = 1 ]; then
  "$root/scripts/install-deps.sh" --clang
  "$root/scripts/build.sh" build-fuzz --fuzz
fi

mapfile -t targets < "$dir/fuzz-targets.txt"
echo "fuzzing ${#targets[@]} targets at once for $seconds s"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Seeds that need more than this build (see cmake/KartFuzz.cmake).
for line in "${targets[@]}"; do
  IFS=$'\t' read -r program folders command <<< "$line"
  if [ -n "$command" ]; then
    read -ra words <<< "$command"
    (cd "$root" && "${words[0]}" "$dir/fuzz-seeds/$(basename "$program")" "${words[@]:1}")
  fi
done

# Each in a scratch folder of its own: inputs that exhaust the game heaps
# leave heap dumps in the working directory.
for line in "${targets[@]}"; do
  IFS=$'\t' read -r program folders command <<< "$line"
  name=$(basename "$program")
  seeds=()
  for folder in $folders; do [ -d "$folder" ] && seeds+=("$folder"); done
  mkdir -p "$work/$name/corpus"
  (cd "$work/$name"
   rc=0
   "$program" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -close_fd_mask=2 -print_final_stats=1 \
     -artifact_prefix="$dir/$name-" corpus "${seeds[@]}" > log 2>&1 || rc=$?
   echo $rc > rc) &
done
wait

status=0
for line in "${targets[@]}"; do
  name=$(basename "${line%%$'\t'*}")
  if [ "$(cat "$work/$name/rc")" != 0 ]; then
    status=1
    echo "---- $name failed:"
    cat "$work/$name/log"
  else
    echo "$name: $(grep -E '^(Done|stat::new_units_added)' "$work/$name/log" | tr -s ' \n' ' ')"
  fi
done
exit $status
