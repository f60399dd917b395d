#!/usr/bin/env bash
# Runs package_test.py with Wine ready: scripts/test.sh provides the prefix,
# the X display and a wineserver whose background processes already run;
# started alone (ctest by hand), this sets them up itself. Those processes
# must be up before the test pipes a Windows program's output into ffmpeg,
# or one started then would hold the pipe open.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$here/../..
# shellcheck source=../../scripts/lib.sh
. "$root/scripts/lib.sh"
if [ -z "${DISPLAY:-}" ]; then
  zv_exec_in_display bash "$0" "$@"
fi
# shellcheck source=../../scripts/wine-env.sh
. "$root/scripts/wine-env.sh"
if [ -z "${WINEPREFIX:-}" ]; then
  build_dir=
  prev=
  for arg in "$@"; do
    [ "$prev" = --win64-bin ] && build_dir=$(cd "$arg/.." && pwd)
    prev=$arg
  done
  zv_wine_env "${build_dir:?package_test.sh needs --win64-bin}"
  zv_wine_server_start
  trap zv_wine_server_stop EXIT
else
  "$ZV_WINE" cmd.exe /c exit >/dev/null 2>&1 </dev/null || true
fi
python3 "$here/package_test.py" "$@"
