#!/usr/bin/env bash
# scripts/run-test-programs.sh BIN_DIR: runs every test program in BIN_DIR
# once, all its cases in one process, several programs at a time, and prints
# one closing line. Used for the sanitizer build, where starting a process
# per test case costs more than the tests themselves.
set -uo pipefail
bin=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_one() {
  local program=$1 work=$2 name
  name=$(basename "$program")
  mkdir -p "$work/$name.cwd"
  (cd "$work/$name.cwd" && "$program" > "$work/$name.log" 2>&1)
  echo $? > "$work/$name.rc"
}
export -f run_one
find "$bin" -maxdepth 1 -name '*_tests' -type f -perm -u+x | sort |
  xargs -P "$(nproc)" -I{} bash -c 'run_one "$1" "$2"' _ {} "$work"

passed=0
failed=0
status=0
for rc_file in "$work"/*.rc; do
  name=$(basename "$rc_file" .rc)
  log=$work/$name.log
  p=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' "$log" | tail -n 1)
  f=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\{0,1\}, listed below:.*/\1/p' "$log" | tail -n 1)
  passed=$((passed + ${p:-0}))
  if [ "$(cat "$rc_file")" != 0 ]; then
    status=1
    failed=$((failed + ${f:-1})) # a crash counts as one failure
    echo "---- $name failed:"
    cat "$log"
  else
    echo "$name: ${p:-0} passed"
  fi
done
echo "$passed passed, $failed failed"
exit $status
