#!/usr/bin/env bash
# tests/scripthost/fuzz/hud_seeds.sh FOLDER: the HUD text readers' starting
# corpus: tutorial texts under each scheme, an open token, names with the
# index and a percent sign, and a text past the copy limit.
set -euo pipefail
mkdir -p "$1"
printf '\x02Press {A} then {#DPUD} to {C}' > "$1/motion"
printf '\x04{#1}{#2}{L}{R}{S}{X}' > "$1/classic"
printf '\x00open {A' > "$1/open"
printf '\x3fPlayer %%d is 100%%%% %%s%%n' > "$1/name"
head -c 1500 /dev/zero | tr '\0' 'a' | { printf '\x02'; cat; printf '{A}'; } > "$1/long"
