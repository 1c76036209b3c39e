#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs the game's main job.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh build
# The game program again, optimised for this run (the README's "The main job").
# The tests check the regular build only: should the optimised one fail to
# build, the race still runs, on the regular program, and says so.
kart=build-release/bin/kart
if ! scripts/build.sh build-release --release --disc-from build; then
  echo "run.sh: the release build failed; the main job runs on build/bin/kart" >&2
  kart=build/bin/kart
fi
"$kart" --disc build/disc --nand build/nand --frames 6000 -mode race -autotest 1 -seed 1 -tty system -tty game -tty script
