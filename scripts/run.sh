#!/usr/bin/env bash
# Installs what is missing, builds, and runs tolvani-server in the foreground on 127.0.0.1:7350 with
# SQLite in data/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TOLVANI_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
TOLVANI_TARGETS=tolvani-server "$root/scripts/build.sh"

exec "$build_dir/server/tolvani-server" --data-dir "$root/data"
