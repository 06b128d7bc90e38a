#!/usr/bin/env bash
# Builds and runs the realtime benchmarks of tolvani-server on this machine, all on loopback:
#   idle authenticated sockets one node holds and its memory per socket (SQLite),
#   requests answered by one and by two frames, sent one after the other on one socket (SQLite),
#   chat fan-out latency: 1,000 users on one node (SQLite, then PostgreSQL); 10,000 users at 10,000
#   messages/s on one node (SQLite) and across two nodes (PostgreSQL),
#   and a SIGKILL of the nodes during the chat load (SQLite, one and two PostgreSQL nodes).
#   realtime.sh [runs of each case (5)]
# The load average is printed before each run. Each PostgreSQL run gets a fresh throw-away cluster,
# which logs statements over 30 ms; its WAL fsyncs and slow commits are printed after the run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TOLVANI_BUILD_DIR:-$root/build}"
runs="${1:-5}"
TOLVANI_TARGETS="bench_connections bench_fanout bench_request_answer" "$root/scripts/build.sh" >/dev/null

# Every socket is a file descriptor in the server and in the load generator.
ulimit -n "$(ulimit -Hn)"

source "$root/scripts/postgres.sh"
trap postgres_stop EXIT

load_average() {
  echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
}

# Runs `runs` times: bench_fanout ARGS on SQLite.
on_sqlite() {
  for _ in $(seq "$runs"); do
    load_average
    "$build_dir/bench/bench_fanout" "$@"
  done
}

# Runs `runs` times: bench_fanout ARGS on a fresh PostgreSQL cluster, then the database's view of the run.
on_postgres() {
  for _ in $(seq "$runs"); do
    postgres_start >/dev/null
    psql -q "$TOLVANI_TEST_POSTGRES" -c "ALTER SYSTEM SET log_min_duration_statement = '30ms'" \
      -c "ALTER SYSTEM SET track_wal_io_timing = on" -c "SELECT pg_reload_conf()" >/dev/null
    load_average
    TOLVANI_BENCH_DATABASE="$TOLVANI_TEST_POSTGRES" "$build_dir/bench/bench_fanout" "$@"
    psql -XAt "$TOLVANI_TEST_POSTGRES" -c "SELECT 'database: ' || wal_sync || ' WAL fsyncs, ' ||
      round(wal_sync_time) || ' ms in all; ' || (SELECT checkpoints_timed + checkpoints_req FROM
      pg_stat_bgwriter) || ' checkpoints' FROM pg_stat_wal"
    local slow
    slow=$(grep -o 'duration: [0-9.]* ms  statement: COMMIT' "$postgres_dir/server.log" | cut -d' ' -f2 |
      sort -n || true)
    echo "commits over 30 ms: $(echo -n "$slow" | grep -c . || true), slowest ${slow##*$'\n'} ms"
    postgres_stop
  done
}

echo "== connections"
"$build_dir/bench/bench_connections" 20000 1000

echo "== request and answer on one socket"
for _ in $(seq "$runs"); do
  load_average
  "$build_dir/bench/bench_request_answer"
done

echo "== fan-out, one node, SQLite"
on_sqlite 1
echo "== fan-out, one node, PostgreSQL"
on_postgres 1
echo "== fan-out, two nodes, PostgreSQL"
on_postgres 2
echo "== fan-out, 10,000 users at 10,000 messages/s, one node, SQLite"
on_sqlite 1 10 10000 10000
echo "== fan-out, 10,000 users at 10,000 messages/s, two nodes, PostgreSQL"
on_postgres 2 10 10000 10000

echo "== crash during the chat load, one node, SQLite"
on_sqlite --crash 1
echo "== crash during the chat load, one node, PostgreSQL"
on_postgres --crash 1
echo "== crash during the chat load, two nodes, PostgreSQL"
on_postgres --crash 2
