#!/usr/bin/env bash
# scripts/test-readme-checks.sh [BUILD_DIR]: checks the README's two checks
# themselves. The picture comparison passes a picture against itself and
# fails it with one 16 x 16 block changed; the output comparison passes the
# first README block that shows race results as the README shows them and
# fails it in a README copy with one of those result lines changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$root/scripts/compare-pictures.py" --self-test "$root/docs/race.png"

# The opening line of the first run block whose shown output has a result
# line, and that result line's own line number.
read -r block result < <(awk '
  /^```sh([ \t].*)?$/ { open = ($0 !~ /no-run|machine/) ? NR : 0; inblock = 1; shown = 0; next }
  /^```[ \t]*$/ && !inblock && open { inblock = 1; shown = 1; next }
  /^```/ { inblock = !inblock; if (!inblock && shown) open = 0; shown = 0; next }
  shown && /^race: result / { print open, NR; exit }
' "$root/README.md")
[ -n "${block:-}" ] || { echo "test-readme-checks: no README block shows race results" >&2; exit 1; }
sed "${result}s/\$/ (changed)/" "$root/README.md" > "$work/README.md"

"$root/scripts/check-readme-commands.sh" --block "$block" "$build" > "$work/true.out" 2>&1 ||
  { cat "$work/true.out"; echo "test-readme-checks: README line $block fails as written" >&2; exit 1; }
if "$root/scripts/check-readme-commands.sh" --readme "$work/README.md" --block "$block" "$build" > "$work/changed.out" 2>&1 ||
   ! grep -q "^DIFFERS: README line $block " "$work/changed.out"; then
  cat "$work/changed.out"
  echo "test-readme-checks: a changed result line of README line $block was not caught" >&2
  exit 1
fi
echo "test-readme-checks: README line $block passes as written and fails with line $result changed"
