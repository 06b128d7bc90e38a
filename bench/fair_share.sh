#!/usr/bin/env bash
# Builds and runs bench_fair_share three times: another user's latency while one account floods a
# node on SQLite, with the per-user limits at their defaults and lifted. Arguments go to every run
# (flood connections, seconds per phase).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TOLVANI_BUILD_DIR:-$root/build}"
TOLVANI_TARGETS="bench_fair_share" "$root/scripts/build.sh" >/dev/null

# Every flood connection is a file descriptor in the server and in the load generator.
ulimit -n "$(ulimit -Hn)"

for run in 1 2 3; do
    echo "== run $run"
    "$build_dir/bench/bench_fair_share" "$@"
done
