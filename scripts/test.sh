#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, the PostgreSQL ones against a
# throw-away cluster that is stopped again however the tests end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TOLVANI_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

source "$root/scripts/postgres.sh"
trap postgres_stop EXIT
postgres_start

export QT_QPA_PLATFORM=offscreen
cd "$build_dir"
ctest --output-on-failure --timeout 900 -j "$(nproc)"
