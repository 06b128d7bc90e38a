#!/usr/bin/env bash
# Copies the app's icons from the Lucide icon set on the npm registry into client/assets/icons/ under
# the names the app uses, with the set's licence beside them. Run it to move to a newer Lucide.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
target="$root/client/assets/icons"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# app name → Lucide name
icons=(
  back:arrow-left home:house games:gamepad-2 people:users profile:user plus:plus play:play
  add-person:user-plus chat:message-circle check:check close:x send:send history:history
  menu:ellipsis-vertical rematch:rotate-ccw lock:lock edit:pencil logout:log-out
)

(cd "$work" && npm pack --silent lucide-static@"${LUCIDE_VERSION:-latest}" >/dev/null && tar xzf lucide-static-*.tgz)
mkdir -p "$target"
for pair in "${icons[@]}"; do
  cp "$work/package/icons/${pair#*:}.svg" "$target/${pair%%:*}.svg"
done
cp "$work/package/LICENSE" "$target/LICENSE"
echo "lucide-static $(node -p "require('$work/package/package.json').version")" > "$target/VERSION"
