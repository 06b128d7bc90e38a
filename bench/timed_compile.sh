#!/usr/bin/env bash
# A compiler launcher that appends one line per compiler run to $TOLVANI_COMPILE_LOG:
#   <wall s> <user s> <system s> <peak KiB> <output file>
# so that a build's compiler time and its largest translation units can be summed afterwards.
set -uo pipefail
output=unknown
previous=
for argument in "$@"; do
  if [ "$previous" = "-o" ]; then output="$argument"; fi
  previous="$argument"
done
exec /usr/bin/time -a -o "$TOLVANI_COMPILE_LOG" -f "%e %U %S %M $output" "$@"
