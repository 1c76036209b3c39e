#!/usr/bin/env bash
# tests/scripthost/fuzz/seeds.sh FOLDER: the debug formatter's starting
# corpus: the largest output and a small one, with formats the scripts use and
# the shapes the formatter refuses.
set -euo pipefail
mkdir -p "$1"
printf '\xff%%d laps\0003' > "$1/laps"
printf '\xff[%%-4d|%%x|%%6.2f|%%3s]\0007\000255\0003.14\000ab' > "$1/flags"
printf '\x08%%q %%%% %%1000d %%*d %%600s 50%%\000a\000b' > "$1/refused"
printf '\xfffrontend: version %%s, %%d script packages\n\000v0.00.1\0002' > "$1/frontend"
