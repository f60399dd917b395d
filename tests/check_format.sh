#!/usr/bin/env bash
# Every C/C++ source of the tree as the repository's .clang-format lays it out.
# Prints the differences of each file that is not, and fails.
#
#   check_format.sh SOURCE_DIR
set -uo pipefail
root=$1
cd "$root" || exit 2
command -v clang-format >/dev/null || { echo "clang-format is missing (scripts/bootstrap.sh)"; exit 2; }

# The checkout's own files, new ones included; build trees (ignored by git)
# hold generated and third-party sources. Without git, the same by name.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
    '*.c' '*.cpp' '*.h' | sort -u | while read -r f; do [ -f "$f" ] && echo "$f"; done)
else
  mapfile -t files < <(find . \( -name .git -o -name build -o -name 'build-*' \) -prune -o \
    -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
fi
if [ "${#files[@]}" -eq 0 ]; then
  echo "no C/C++ sources under $root"
  exit 2
fi

bad=()
for f in "${files[@]}"; do
  clang-format --style=file --dry-run -Werror "$f" 2>/dev/null || bad+=("$f")
done
if [ "${#bad[@]}" -eq 0 ]; then
  echo "${#files[@]} files, all formatted"
  exit 0
fi
for f in "${bad[@]}"; do
  echo "== $f (clang-format -i $f)"
  clang-format --style=file "$f" | diff -u "$f" - | tail -n +3 | head -40
done
echo "FAIL: ${#bad[@]} of ${#files[@]} files differ from .clang-format"
exit 1
