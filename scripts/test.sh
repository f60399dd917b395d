#!/usr/bin/env bash
# The test command: installs what is missing, builds both architectures, runs
# the Windows-free parts natively under the sanitizers (scripts/native-test.sh),
# every test of the 64-bit build under Wine (one X display and one wineserver
# for the whole run), then the 32-bit build's tests under 32-bit Wine in the
# emulated guest (scripts/guest-test.sh).
#
#   scripts/test.sh            everything
#   scripts/test.sh ARGS...    the 64-bit suite only, ARGS passed to ctest
#   ZV_GUEST=0 scripts/test.sh the 64-bit suite only
#   scripts/test.sh --mutants  the mutation run of the exchange's role files
#                              (scripts/mutants.sh; further arguments to it)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ "${1:-}" = "--mutants" ]; then
  shift
  exec "$root/scripts/mutants.sh" "$@"
fi
# shellcheck source=lib.sh
. "$root/scripts/lib.sh"
if [ "${1:-}" != "--inside-display" ]; then
  "$root/scripts/build.sh"
  status=0
  if [ $# -eq 0 ]; then
    echo "== Windows-free parts under the sanitizers"
    "$root/scripts/native-test.sh" || status=$?
  fi
  (zv_exec_in_display "$0" --inside-display "$@") || status=$?
  if [ $# -eq 0 ] && [ "${ZV_GUEST:-1}" != 0 ]; then
    echo "== 32-bit build in the emulated guest"
    ZV_GUEST_SKIP_BUILD=1 "$root/scripts/guest-test.sh" || status=$?
  fi
  exit $status
fi
shift
# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"
zv_wine_env "${ZV_BUILD_ROOT:-$root/build}/win64"
zv_wine_server_start
trap zv_wine_server_stop EXIT
cd "${ZV_BUILD_ROOT:-$root/build}/win64"
ctest --output-on-failure -j 2 "$@"
