#!/usr/bin/env bash
# Builds and runs every test. --sanitize runs them under AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build directory of its own.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

dir=build
opts=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-sanitize
  opts=(-DKART_SANITIZE=ON -DKART_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
fi
scripts/build.sh "$dir" "${opts[@]}"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
