#!/usr/bin/env bash
# scripts/run-benches.sh BUILD_DIR: a smoke run of every benchmark program in
# BUILD_DIR/bin, as many at once as there are cores, each benchmark once (a
# single iteration; KART_BENCH_SMOKE tells those that fix their own minimum
# time, iterations or repetitions, bench/SmokeRun.h), so that one that crashes
# or fails shows. Timings are not judged.
set -uo pipefail
bin=$(cd "$1/bin" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_one() {
  local name
  name=$(basename "$1")
  KART_BENCH_SMOKE=1 "$1" --benchmark_min_time=0 > "$2/$name.log" 2>&1
  echo $? > "$2/$name.rc"
}
export -f run_one
find "$bin" -maxdepth 1 -name '*_bench' -type f -perm -u+x | sort |
  xargs -P "$(nproc)" -I{} bash -c 'run_one "$1" "$2"' _ {} "$work"

status=0
for rc in "$work"/*.rc; do
  name=$(basename "$rc" .rc)
  if [ "$(cat "$rc")" != 0 ]; then
    status=1
    echo "---- $name failed:"
    cat "$work/$name.log"
  else
    echo "$name: ran"
  fi
done
exit $status
