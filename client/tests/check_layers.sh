#!/usr/bin/env bash
# Fails when a file of the app includes a header of a layer above its own (platform → services → ui →
# scenes), or a page includes the shell. The build refuses most layer breaches; this also finds them
# in headers that only higher layers compile, and in relative paths.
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
# Pages reach the shell through Navigator; only the start screen, which makes the shell, names it.
if grep -rnE '#include "(\.\./)*(scenes/)?main/' "$client/scenes" --exclude-dir=main --exclude-dir=start; then
  echo "pages must not include the shell" >&2
  status=1
fi
exit "$status"
