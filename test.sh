#!/usr/bin/env bash
# Builds and runs every test. --sanitize runs them under AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build directory of its own, one process per
# test program rather than per test case (the sanitizers' start-up and exit
# checks would otherwise cost more than the tests).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

if [ "${1:-}" = "--sanitize" ]; then
  scripts/build.sh build-sanitize -DKART_SANITIZE=ON -DKART_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
  scripts/run-test-programs.sh build-sanitize/bin
else
  scripts/build.sh build
  ctest --test-dir build --output-on-failure -j "$(nproc)"
fi
