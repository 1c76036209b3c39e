#!/usr/bin/env bash
# tests/items/fuzz/script_seeds.sh FOLDER: starting calls for the item's
# script interface: a query of its own reference, an activation, a target
# set on the racer, a launch of its own set-up and an explosion push from
# the other item.
set -euo pipefail
mkdir -p "$1"
# count, then kind and four value bytes per word; kind 0x80 on a word picks
# a known hash by index (a multiple of 3 the fuzzed set-up), kind 7 an item
# handle, 8 a body handle, 9 the racer, 10 a null handle.
printf '\x02\x07\x00\x00\x00\x00\x80\x00\x00\x00\x1a' > "$1/self"
printf '\x02\x07\x00\x00\x00\x00\x80\x00\x00\x00\xa6' > "$1/activate"
printf '\x03\x07\x00\x00\x00\x00\x80\x00\x00\x00\x49\x09\x00\x00\x00\x00' > "$1/target"
printf '\x04\x07\x00\x00\x00\x00\x80\x00\x00\x00\xa3\x0a\x00\x00\x00\x00\x80\x00\x00\x00\x03' > "$1/launch"
printf '\x05\x07\x00\x00\x00\x00\x80\x00\x00\x00\x2c\x07\x00\x00\x00\x01\x01\x40\xc0\x00\x00\x01\x42\xc8\x00\x00' > "$1/push"
