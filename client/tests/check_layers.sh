#!/usr/bin/env bash
# Fails when a file of the app includes a header of a layer above its own (platform → services → ui →
# scenes). The build refuses most such includes; this also finds them in headers that only higher
# layers compile, and in relative paths.
set -euo pipefail
client="$(cd "$(dirname "$0")/.." && pwd)"
layers=(platform services ui scenes)
status=0
for rank in "${!layers[@]}"; do
  for higher in "${layers[@]:rank+1}"; do
    if grep -rnE "#include \"(\.\./)*${higher}/" "$client/${layers[rank]}"; then
      echo "${layers[rank]}/ must not include ${higher}/" >&2
      status=1
    fi
  done
done
exit "$status"
