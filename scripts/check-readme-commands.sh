#!/usr/bin/env bash
# scripts/check-readme-commands.sh [BUILD_DIR]: runs every shell block of
# README.md as written, from the root of a fresh clone of this checkout, after
# the build (BUILD_DIR, default "build", already built by scripts/build.sh).
# The README and the commands are those of the clone, i.e. of the last commit.
#
# A block is a fence opened with ```sh. Each runs in its own bash with -e and
# pipefail, one after another in the same clone (a block may use what an
# earlier one wrote), and must end by itself, with everything it started in
# the background, within READMECHECK_TIMEOUT seconds (default 300): a block
# that starts a server stops it once its clients are done.
#
# Marker: a block opened with ```sh no-run is shown as shell but not run. Use
# it only for blocks that do not end by themselves (a window, an interactive
# session, a command with a placeholder the reader fills in) and for the
# set-up commands (./run.sh, ./test.sh), which CI runs as phases of their own.
#
# The clone's BUILD_DIR holds links to the built tree's entries but an empty
# "nand" folder of its own, as the build makes it, so the blocks start from
# empty console storage and write nothing into the checkout. Exit status 1 names each block that failed, by
# its README line, with its commands and the end of its output.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
timeout=${READMECHECK_TIMEOUT:-300}
built="$root/$build"
if [ ! -x "$built/bin/kart" ]; then
  echo "check-readme-commands: $built is not built (scripts/build.sh $build)" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone --quiet --no-local "$root" "$work/clone"
mkdir "$work/clone/$build"
for entry in "$built"/*; do
  [ "$(basename "$entry")" = nand ] || ln -s "$entry" "$work/clone/$build/"
done
mkdir "$work/clone/$build/nand"

# Splits the README into blocks/N.sh, each first line "# README line L" and
# each closing with a wait for what the block put in the background.
mkdir "$work/blocks"
awk -v dir="$work/blocks" '
  /^```sh([ \t].*)?$/ && !inblock {
    inblock = 1; run = ($0 !~ /[ \t]no-run([ \t]|$)/)
    if (run) { n++; file = sprintf("%s/%03d.sh", dir, n); print "# README line " NR > file }
    next
  }
  /^```/ && inblock { inblock = 0; if (run) { print "wait" > file; close(file) }; next }
  inblock && run { print > file }
' "$work/clone/README.md"

failed=0
for block in "$work"/blocks/*.sh; do
  [ -e "$block" ] || break
  where=$(head -n 1 "$block" | sed 's/^# //')
  echo "==== $where"
  # Own session, so what the block leaves behind can be stopped as one group.
  (cd "$work/clone" && exec setsid timeout --kill-after=10 "$timeout" bash -e -o pipefail "$block") \
    > "$work/out" 2>&1 &
  pid=$!
  wait "$pid"
  rc=$?
  kill -- "-$pid" 2>/dev/null
  if [ "$rc" -ne 0 ]; then
    failed=$((failed + 1))
    echo "FAILED (exit $rc): $where"
    sed '1d; $d; s/^/    /' "$block"
    echo "  output (last 20 lines):"
    tail -n 20 "$work/out" | sed 's/^/    /'
  fi
done
if [ "$failed" -ne 0 ]; then
  echo "check-readme-commands: $failed README block(s) failed"
  exit 1
fi
echo "check-readme-commands: every README block ran"
