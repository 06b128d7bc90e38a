#!/usr/bin/env bash
# Builds and runs bench_push_flood three times: another user's push latency while one account floods
# a node's push queue, and the time from SIGTERM to exit. Arguments go to every run (FCM latency in
# ms, seconds to wait for a push or an exit).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TOLVANI_BUILD_DIR:-$root/build}"
TOLVANI_TARGETS="bench_push_flood" "$root/scripts/build.sh" >/dev/null

for run in 1 2 3; do
    echo "== run $run"
    "$build_dir/bench/bench_push_flood" "$@"
done
