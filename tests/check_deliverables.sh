#!/usr/bin/env bash
# Static check of the shipped deliverables of one bitness: PE32 for i386 or
# PE32+ for x86-64, the exact exports and ordinal, and an import table naming
# system DLLs only (the runtime is linked in).
#
#   check_deliverables.sh BIN_FOLDER PLUGIN_EXT [32|64]
set -uo pipefail
export LC_ALL=C  # objdump must speak the words this script looks for
bin=$1
ext=$2
bits=${3:-32}
case $bits in
  32) objdump=i686-w64-mingw32-objdump format=pei-i386 magic=010b kind="PE32 for i386" ;;
  64) objdump=x86_64-w64-mingw32-objdump format=pei-x86-64 magic=020b kind="PE32+ for x86-64" ;;
  *) echo "bitness must be 32 or 64, not '$bits'"; exit 2 ;;
esac
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

allowed='^(kernel32|user32|gdi32|advapi32|msvcrt|msvfw32|avifil32|winmm|shell32|ole32)\.dll$'

check() {  # file, expected "ordinal name" lines of the export table
  local file=$1 expected=$2
  [ -f "$file" ] || { fail "$file is missing"; return; }
  local headers
  headers=$($objdump -p "$file")
  grep -q "file format $format\$" <<<"$headers" || fail "$file is not $kind"
  grep -qE "^Magic[[:space:]]+$magic" <<<"$headers" || fail "$file has no $kind optional header"
  # Ordinal = the table's ordinal base + the index shown beside each name.
  local base exports
  base=$(sed -nE 's/.*Ordinal Base ([0-9]+).*/\1/p' <<<"$headers" | head -1)
  exports=$(awk '/\[Ordinal\/Name Pointer\] Table/{on=1; next} on && NF==0{on=0} on' <<<"$headers" |
    sed -nE "s/^[[:space:]]*\[ *([0-9]+)\] (.*)$/\1 \2/p" |
    while read -r index name; do echo "$((base + index)) $name"; done)
  [ "$exports" = "$expected" ] || fail "$file exports '$exports', expected '$expected'"
  local imports bad
  imports=$(awk '/DLL Name:/{print tolower($3)}' <<<"$headers")
  [ -n "$imports" ] || fail "$file imports nothing?"
  bad=$(grep -vE "$allowed" <<<"$imports")
  [ -z "$bad" ] || fail "$file imports non-system DLLs: $bad"
  echo "checked $file: exports [$exports], imports [$(echo $imports)]"
}

check "$bin/zelvanoor.$ext" "1 GetOutputPluginTable"
check "$bin/Zelvanoor.vcm" "1 DriverProc"

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
