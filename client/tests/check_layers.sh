#!/usr/bin/env bash
# Fails when a file of the app includes a header of a layer above its own (platform → services → ui →
# scenes), a page includes the shell, or a file outside a game's folder includes its pages. The build
# refuses most layer breaches; this also finds them in headers that only higher layers compile, and
# in relative paths.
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
# A game is its folder under scenes/games/: only the dice game's developer screen names one besides.
for game in "$client"/scenes/games/*/; do
  id="$(basename "$game")"
  if grep -rnE "#include \"(\.\./)*(scenes/)?games/${id}/" "$client/scenes" --exclude-dir="$id" --exclude-dir=debug; then
    echo "only scenes/games/${id}/ may include its headers" >&2
    status=1
  fi
done
exit "$status"
