#!/usr/bin/env bash
# Builds and runs the realtime benchmarks of tolvani-server on this machine, all on loopback:
#   idle authenticated sockets one node holds and its memory per socket (SQLite),
#   requests answered by one and by two frames, sent one after the other on one socket (SQLite),
#   chat fan-out latency on one node (SQLite, then PostgreSQL) and across two nodes (PostgreSQL).
# Each PostgreSQL run gets a fresh throw-away cluster.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TOLVANI_BUILD_DIR:-$root/build}"
TOLVANI_TARGETS="bench_connections bench_fanout bench_request_answer" "$root/scripts/build.sh" >/dev/null

# Every socket is a file descriptor in the server and in the load generator.
ulimit -n "$(ulimit -Hn)"

echo "== connections"
"$build_dir/bench/bench_connections" 20000 1000

echo "== request and answer on one socket"
"$build_dir/bench/bench_request_answer"

echo "== fan-out, one node, SQLite"
"$build_dir/bench/bench_fanout" 1

source "$root/scripts/postgres.sh"
trap postgres_stop EXIT
for nodes in 1 2; do
  echo "== fan-out, $nodes node(s), PostgreSQL"
  postgres_start >/dev/null
  TOLVANI_BENCH_DATABASE="$TOLVANI_TEST_POSTGRES" "$build_dir/bench/bench_fanout" "$nodes"
  postgres_stop
done
