#!/usr/bin/env bash
# scripts/readme-pictures.sh [--check] [BUILD_DIR]: draws the README's
# pictures (docs/*.png) with the game of BUILD_DIR (default "build", already
# built by scripts/build.sh), each by the command the README gives for it, on
# a fresh internal storage.
# --check draws them without writing docs/ and compares each with the picture
# in docs/ (scripts/compare-pictures.py: every pixel the same, which two runs
# of the same command on this kind of machine give); exit status 1 names each
# picture that differs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
build=$root/${1:-build}
if [ ! -x "$build/bin/kart" ]; then
  echo "readme-pictures: $build is not built (scripts/build.sh ${1:-build})" >&2
  exit 2
fi

# picture FILE FRAME ARGUMENTS...: frame FRAME of the game run with ARGUMENTS
# (after --disc, --nand and the picture options).
pictures=()
picture() { pictures+=("$*"); }
picture docs/race.png 1500 -mode race -autotest 1 -seed 1
picture docs/menu.png 500 --input content/input/menu.input

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for row in "${pictures[@]}"; do
  read -r -a words <<< "$row"
  file=${words[0]} frame=${words[1]}
  mkdir -p "$work/$frame.nand"
  (cd "$root" && "$build/bin/kart" --disc "$build/disc" --nand "$work/$frame.nand" --frames "$frame" \
     --video gl --frame-out "$work/$frame.frames:$frame" "${words[@]:2}" > "$work/$frame.log" 2>&1) ||
    { echo "readme-pictures: the run for $file failed:" >&2; tail -n 5 "$work/$frame.log" >&2; exit 1; }
  drawn=$(printf '%s/%s.frames/frame_%06d.png' "$work" "$frame" "$frame")
  if [ $check -eq 0 ]; then
    cp "$drawn" "$root/$file"
    echo "readme-pictures: drew $file"
  elif ! "$root/scripts/compare-pictures.py" "$root/$file" "$drawn"; then
    echo "readme-pictures: $file is not what its command draws today (scripts/readme-pictures.sh redraws it)"
    status=1
  fi
done
[ $check -eq 1 ] && [ $status -eq 0 ] && echo "readme-pictures: each picture is what its command draws"
exit $status
