#!/usr/bin/env bash
# scripts/check-readme-commands.sh [--readme FILE] [--block LINE] [BUILD_DIR]:
# runs every shell block of README.md as written, from the root of a fresh
# clone of this checkout, after the build (BUILD_DIR, default "build", already
# built by scripts/build.sh), and compares what each block prints with the
# output the README shows for it.
# The README and the commands are those of the clone, i.e. of the last commit;
# --readme FILE checks FILE in its place (the clone's commands stay), and
# --block LINE runs only the block that opens on that line of it.
#
# A block is a fence opened with ```sh. Each runs in its own bash with -e and
# pipefail, one after another in the same clone (a block may use what an
# earlier one wrote), and must end by itself, with everything it started in
# the background, within READMECHECK_TIMEOUT seconds (default 300): a block
# that starts a server stops it once its clients are done.
#
# Output: a plain fence (``` alone) that follows a run block, with only prose
# between them and no other fence, is what that block prints (standard output
# and standard error together). Each of its lines but "..." must appear in
# the block's output, in order; a line "..." stands for lines left out, and
# "..." within a line for text left out of that line. Before the comparison
# both sides are masked alike:
#   - a run's wall time, "in 0.54 s (157.8 times real time)", becomes
#     "in <wall> s (<wall> times real time)";
#   - trailing blanks are dropped.
# Nothing else differs from machine to machine in what the game prints.
#
# Markers after "sh":
#   no-run   shown as shell but not run. Use it only for blocks that do not
#            end by themselves (a window, an interactive session, a command
#            with a placeholder the reader fills in) and for the set-up
#            commands (./run.sh, ./test.sh), which CI runs as phases of their
#            own.
#   machine  run, but its shown output is not compared: it shows figures of
#            the machine it ran on (timings, rates). The check lists each.
#
# The clone's build/ (the folder the README's commands name; BUILD_DIR may be
# another, such as scripts/coverage.sh's build-coverage) holds links to
# BUILD_DIR's entries but an empty
# "nand" folder of its own, as the build makes it, so the blocks start from
# empty console storage and write nothing into the checkout.
# READMECHECK_KEEP=DIR keeps each block's whole output as DIR/L.out (L: the
# line of its opening fence), to bring a shown output up to date from it. Exit status 1 names each block that failed or
# printed other than the README shows, by its README line, with its commands
# and the end of its output (or the first shown line it did not print).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
readme=""
only=""
while [ $# -gt 0 ]; do
  case $1 in
    --readme) readme=$(realpath "$2"); shift 2 ;;
    --block) only=$2; shift 2 ;;
    *) break ;;
  esac
done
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
[ -n "$readme" ] && cp "$readme" "$work/clone/README.md"
# The README's commands name build/: the clone's build/ is BUILD_DIR's.
mkdir "$work/clone/build"
for entry in "$built"/*; do
  [ "$(basename "$entry")" = nand ] || ln -s "$entry" "$work/clone/build/"
done
mkdir "$work/clone/build/nand"

# Splits the README into blocks/L.sh (L: the line of its opening fence, the
# file's first line "# README line L", closing with a wait for what the block
# put in the background), blocks/L.shown (the output shown for it) and
# blocks/L.machine (a block whose output is not compared).
mkdir "$work/blocks"
awk -v dir="$work/blocks" '
  function close_run() { if (file != "") { print "wait" > file; close(file) } }
  /^```/ && !inblock {
    inblock = 1
    if ($0 ~ /^```sh([ \t].*)?$/) {
      kind = "sh"; run = ($0 !~ /[ \t]no-run([ \t]|$)/)
      last = ""
      if (run) {
        last = sprintf("%05d", NR); file = dir "/" last ".sh"
        print "# README line " NR > file
        if ($0 ~ /[ \t]machine([ \t]|$)/) print "" > (dir "/" last ".machine")
      }
    } else if ($0 ~ /^```[ \t]*$/ && last != "") {
      kind = "shown"; file = dir "/" last ".shown"; printf "" > file
    } else {
      kind = "other"; last = ""
    }
    next
  }
  /^```/ && inblock {
    inblock = 0
    if (kind == "sh" && run) close_run()
    else if (kind == "shown") { close(file); last = "" }
    file = ""
    next
  }
  inblock && file != "" { print > file }
' "$work/clone/README.md"

mask() {
  sed -E 's/in [0-9]+(\.[0-9]+)? s \([0-9]+(\.[0-9]+)? times real time\)/in <wall> s (<wall> times real time)/g; s/[ \t]+$//'
}

# shown_missing SHOWN OUTPUT: prints the first shown line that OUTPUT lacks
# (in order), or nothing when every shown line is there.
shown_missing() {
  awk '
    # The shown line as an anchored pattern: its text literal, "..." any text.
    function pattern(text,    out, c, k) {
      out = ""
      for (k = 1; k <= length(text); k++) {
        if (substr(text, k, 3) == "...") { out = out ".*"; k += 2; continue }
        c = substr(text, k, 1)
        out = out (index("\\^$.[]|()*+?{}/", c) ? "\\" c : c)
      }
      return "^" out "$"
    }
    FNR == NR { if ($0 != "...") { want[++n] = $0; re[n] = pattern($0) }; next }
    i < n && $0 ~ re[i + 1] { i++ }
    END { if (i < n) { print want[i + 1]; exit 1 } }
  ' <(mask < "$1") <(mask < "$2")
}

failed=0
ran=0
unchecked=()
for block in "$work"/blocks/*.sh; do
  [ -e "$block" ] || break
  line=$((10#$(basename "$block" .sh)))
  [ -n "$only" ] && [ "$line" -ne "$only" ] && continue
  ran=$((ran + 1))
  where=$(head -n 1 "$block" | sed 's/^# //')
  echo "==== $where"
  # Own session, so what the block leaves behind can be stopped as one group.
  (cd "$work/clone" && exec setsid timeout --kill-after=10 "$timeout" bash -e -o pipefail "$block") \
    > "$work/out" 2>&1 &
  pid=$!
  wait "$pid"
  rc=$?
  kill -- "-$pid" 2>/dev/null
  [ -n "${READMECHECK_KEEP:-}" ] && mkdir -p "$READMECHECK_KEEP" && cp "$work/out" "$READMECHECK_KEEP/$line.out"
  shown=${block%.sh}.shown
  if [ "$rc" -ne 0 ]; then
    failed=$((failed + 1))
    echo "FAILED (exit $rc): $where"
    sed '1d; $d; s/^/    /' "$block"
    echo "  output (last 20 lines):"
    tail -n 20 "$work/out" | sed 's/^/    /'
  elif [ -e "${block%.sh}.machine" ]; then
    [ -e "$shown" ] && unchecked+=("$where")
  elif [ -e "$shown" ] && ! missing=$(shown_missing "$shown" "$work/out"); then
    failed=$((failed + 1))
    echo "DIFFERS: $where printed other than the README shows; the first shown line it did not print (in order):"
    echo "    $missing"
    sed '1d; $d; s/^/    /' "$block"
    echo "  output (last 20 lines):"
    tail -n 20 "$work/out" | sed 's/^/    /'
  fi
done
for where in "${unchecked[@]}"; do
  echo "not compared (it shows the machine's figures): $where"
done
if [ -n "$only" ] && [ "$ran" -eq 0 ]; then
  echo "check-readme-commands: no run block opens on line $only" >&2
  exit 2
fi
if [ "$failed" -ne 0 ]; then
  echo "check-readme-commands: $failed README block(s) failed or printed other than shown"
  exit 1
fi
echo "check-readme-commands: every README block ran and printed what it shows"
