#!/usr/bin/env bash
# Builds the Windows-free parts for Linux under AddressSanitizer and
# UndefinedBehaviorSanitizer (tests/native) and runs their tests.
#
#   scripts/native-test.sh            build and run every native test
#   scripts/native-test.sh ARGS...    ARGS passed to ctest
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZV_BUILD_ROOT:-$root/build}/native
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root/tests/native" -B "$build" -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
cmake --build "$build" -j "$(nproc)"
cd "$build"
ctest --output-on-failure "$@"
