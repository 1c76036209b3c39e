#!/usr/bin/env bash
# tests/racer/fuzz/script_seeds.sh FOLDER: starting calls for the racer's
# script interface: a query of the racer id, a spin, a tornado from the
# other racer, and an action short of its argument.
set -euo pipefail
mkdir -p "$1"
# count, then kind and four value bytes per word; kind 0x80 on word 1 picks
# a known hash by index, kind 7 a racer handle, kind 8 a body handle.
printf '\x02\x07\x00\x00\x00\x00\x80\x00\x00\x00\x01' > "$1/racer_id"
printf '\x03\x07\x00\x00\x00\x00\x80\x00\x00\x00\x24\x02\x00\x00\x00\x01' > "$1/spin"
printf '\x03\x07\x00\x00\x00\x00\x80\x00\x00\x00\x1b\x08\x00\x00\x00\x01' > "$1/tornado"
printf '\x02\x07\x00\x00\x00\x00\x80\x00\x00\x00\x08' > "$1/short"
