#!/usr/bin/env bash
# tests/resources/fuzz/script-seeds.sh FOLDER image|package: the starting
# corpus of a script loader's fuzz target, every image or package that the
# main build's tests and sample disc write (the writers save what they write
# while KART_SCRIPT_SEEDS names a folder). Builds the main build when needed.
set -euo pipefail
folder=$1
kind=$2
root=$(cd "$(dirname "$0")/../../.." && pwd)
main=$root/build
"$root/scripts/build.sh" build >/dev/null
written=$(mktemp -d)
packages=$(mktemp -d)
trap 'rm -rf "$written" "$packages"' EXIT
export KART_SCRIPT_SEEDS=$written
# The sample disc's packages are assembled again aside, from the build's
# assemblies: the disc itself stays as it is, since tests may be reading it.
for built in "$main"/tools/disc/*/; do
  assemblies=("$built"*.vsa)
  [ -e "${assemblies[0]}" ] || continue
  "$main/bin/vrnasm" -p "$packages/$(basename "$built").sbn" "${assemblies[@]}" >/dev/null
done
for tests in script_tests scripthost_tests resources_tests; do
  (cd "$written" && "$main/bin/$tests" >/dev/null 2>&1)
done
rm -rf "$folder"
mkdir -p "$folder"
mv "$written"/"$kind"-* "$folder"
echo "$(basename "$folder"): $(ls "$folder" | wc -l) seeds written by the tests and the sample disc"
