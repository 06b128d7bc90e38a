#!/usr/bin/env bash
# Builds and runs tolvani-bench on this machine: the match server under load on SQLite and on a
# throw-away PostgreSQL, each once at full and half speed and once with a crash (SIGKILL) during the
# load. Extra arguments go to every run (e.g. --moves 20000).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TOLVANI_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh" server
TOLVANI_TARGETS="tolvani-server tolvani-bench" "$root/scripts/build.sh"
bench=("$build_dir/bench/tolvani-bench")

echo "== SQLite"
"${bench[@]}" "$@"
echo "== SQLite, crash during the load"
"${bench[@]}" --crash "$@"

source "$root/scripts/postgres.sh"
trap postgres_stop EXIT
postgres_start
echo "== PostgreSQL"
"${bench[@]}" --database "$TOLVANI_TEST_POSTGRES" "$@"
echo "== PostgreSQL, crash during the load"
"${bench[@]}" --database "$TOLVANI_TEST_POSTGRES" --crash "$@"
