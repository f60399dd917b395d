#!/usr/bin/env bash
# The mutation run (scripts/mutants.py): the interleaving checker over every
# mutant of the exchange's role files in tests/checker/mutants, one at a time,
# and a table of what caught each. Too long for every commit; the test
# command runs it with --mutants.
#
#   scripts/mutants.sh            every mutant
#   scripts/mutants.sh ID...      only those
#   scripts/mutants.sh --check    only that the table still matches the code
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
exec python3 "$root/scripts/mutants.py" "$@"
