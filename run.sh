#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs the game's main job.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh build
# The game program again, optimised for this run (the README's "The main job").
scripts/build.sh build-release --release --disc-from build
build-release/bin/kart --disc build/disc --nand build/nand --frames 6000 -mode race -autotest 1 -seed 1 -tty system -tty game -tty script
