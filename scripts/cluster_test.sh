#!/usr/bin/env bash
# Faults under load on the cluster of scripts/cluster.sh, each run several times:
#   primary-kill     SIGKILL the PostgreSQL primary; it is started again once the standby took over
#   node-faults      SIGKILL one tolvani node, later cut another off with nftables
#   rolling-restart  SIGTERM every node in turn and start it again
#   primary-cut      cut the PostgreSQL primary off; heal it once the standby took over
# Each run plays dice matches and chats through haproxy (bench_cluster_load), makes its fault, and
# prints what was acknowledged, what was lost, the time from the fault to the first acknowledged
# write (or to the last socket's reconnection) and the load average. A run fails when it loses an
# acknowledged move or message or misses its time.
#   cluster_test.sh [runs of each fault (5)] [fault…]   (default: all four, in the order above)
# Run as root. Brings the cluster up and takes it down again.
set -Eeuo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TOLVANI_BUILD_DIR:-$root/build}"
cluster=("$root/scripts/cluster.sh")
runs="${1:-5}"
shift || true
faults=("$@")
[ ${#faults[@]} -gt 0 ] || faults=(primary-kill node-faults rolling-restart primary-cut)

load_seconds=60
warm_up_seconds=10
write_deadline_ms=15000
reconnect_deadline_ms=2000
work_dir=$(mktemp -d /tmp/tolvani-cluster-test.XXXXXX)
failures=0

now_ms() { date +%s%3N; }
load_average() { cut -d' ' -f1-3 /proc/loadavg; }

source "$root/scripts/wait_for.sh"

cleanup() {
  [ -z "${load_pid:-}" ] || kill "$load_pid" 2>/dev/null || true
  "${cluster[@]}" down >/dev/null || true
  rm -rf "$work_dir"
}

# --- the load --------------------------------------------------------------------------------------

start_load() {
  timeline="$work_dir/timeline"
  load_output="$work_dir/load"
  "${cluster[@]}" run lb "$build_dir/bench/bench_cluster_load" 8080 "$load_seconds" "$timeline" \
    >"$load_output" 2>&1 &
  load_pid=$!
  wait_for 60 "the first move" grep -q ' move' "$timeline"
  sleep "$warm_up_seconds"  # a steady load before the fault, not a wait for a condition
}

# Waits for the load to end; its last lines are the replay's and the chat history's findings.
finish_load() {
  local status=0
  wait "$load_pid" || status=$?
  load_pid=
  grep -E '^(moves|chat|presence):' "$load_output" || cat "$load_output"
  return $status
}

events_from() { awk -v from="$1" -v to="${2:-99999999999999}" '$1 >= from && $1 < to' "$timeline"; }
count_events() { events_from "$2" "${3:-}" | awk -v kind="$1" '$2 == kind' | wc -l; }

# Milliseconds from FROM to the first acknowledged write after the first failure that followed it
# (0 when nothing failed).
time_to_first_write() {
  events_from "$1" | awk -v from="$1" '
    $2 == "fail" && !failed { failed = 1 }
    failed && !found && ($2 == "move" || $2 == "create") { found = $1 - from }
    END { if (!failed) print 0; else if (found == "") print "never"; else print found }'
}

# The longest time a socket lost after FROM took to reconnect, in milliseconds.
longest_reconnect_gap() {
  events_from "$1" | awk '$2 == "reconnect" && $3 > longest { longest = $3 } END { print longest + 0 }'
}

# Milliseconds from FROM to the last reconnection of a socket lost between FROM and TO.
time_to_reconnect() {
  events_from "$1" "${2:-}" | awk -v from="$1" '
    $2 == "socket_lost" { lost++ }
    $2 == "reconnect" && lost > 0 { last = $1 - from; lost-- }
    END { if (lost > 0) print "never"; else print last + 0 }'
}

acknowledged_figures() {
  local moves chats
  moves=$(count_events move 0)
  chats=$(count_events chat 0)
  echo "acknowledged $moves moves and $chats chat messages"
}

lost_figures() {
  local moves chats
  moves=$(sed -n 's/^moves:.* \([0-9]*\) acknowledged moves lost.*/\1/p' "$load_output")
  chats=$(sed -n 's/^chat:.* \([0-9]*\) lost.*/\1/p' "$load_output")
  echo "lost ${moves:-?} moves and ${chats:-?} chat messages"
}

# Fails the run when FIGURE (milliseconds or "never") is over LIMIT.
within() {
  [ "$1" != never ] && [ "$1" -le "$2" ]
}

report() {
  local name=$1 run=$2 verdict=$3
  shift 3
  echo "$name run $run: $verdict; $(acknowledged_figures), $(lost_figures); $*; load average $(load_average)"
  if [ "$verdict" != passed ]; then failures=$((failures + 1)); fi
}

# --- the database's machines -----------------------------------------------------------------------

other_database() { [ "$1" = db1 ] && echo db2 || echo db1; }

# The cut-off or killed primary is back as the standby, and the other machine is the primary.
settled_with_primary() {
  "${cluster[@]}" settled && [ "$("${cluster[@]}" primary)" = "$1" ]
}

promoted() { "${cluster[@]}" reports "$1" wait_primary || "${cluster[@]}" reports "$1" primary; }

# Whether the machine's PostgreSQL takes writes, asked from inside its own namespace (its loopback
# stays open during a cut).
takes_writes() {
  local port
  port=$([ "$1" = db1 ] && echo 5432 || echo 5433)
  [ "$("${cluster[@]}" run "$1" setpriv --reuid=postgres --regid=postgres --init-groups \
    psql -XAt -h "$("${cluster[@]}" address "$1")" -p "$port" -d tolvani -c 'SELECT pg_is_in_recovery()' 2>/dev/null)" = f ]
}

run_primary_kill() {
  local run=$1 primary standby fault
  primary=$("${cluster[@]}" primary)
  standby=$(other_database "$primary")
  start_load
  fault=$(now_ms)
  "${cluster[@]}" kill "$primary"
  wait_for 60 "$standby to take over" promoted "$standby"
  "${cluster[@]}" start "$primary"
  local load_status=0
  finish_load || load_status=$?
  local first_write
  first_write=$(time_to_first_write "$fault")
  wait_for 120 "$primary to rejoin as standby" settled_with_primary "$standby"
  local verdict=passed
  [ $load_status -eq 0 ] && within "$first_write" $write_deadline_ms || verdict=FAILED
  # haproxy closes every socket while no node is ready; the apps reload what they show on reconnecting,
  # which is how deliveries in flight at the failover reach them.
  report primary-kill "$run" "$verdict" "killed $primary; first write after ${first_write} ms;" \
    "$(count_events socket_lost "$fault") sockets closed, each back within $(longest_reconnect_gap "$fault") ms"
}

run_primary_cut() {
  local run=$1 primary standby fault fenced="" promoted_at=""
  primary=$("${cluster[@]}" primary)
  standby=$(other_database "$primary")
  start_load
  fault=$(now_ms)
  "${cluster[@]}" cut "$primary"
  # Both ends of the partition: when the cut-off primary stopped taking writes on its own, and when
  # the standby was promoted. Two machines taking writes at once is a split brain.
  local deadline=$((SECONDS + 60))
  while [ $SECONDS -lt $deadline ] && { [ -z "$fenced" ] || [ -z "$promoted_at" ]; }; do
    if [ -z "$fenced" ] && ! takes_writes "$primary"; then fenced=$(($(now_ms) - fault)); fi
    if [ -z "$promoted_at" ] && promoted "$standby"; then promoted_at=$(($(now_ms) - fault)); fi
    sleep 0.2
  done
  "${cluster[@]}" heal "$primary"
  local load_status=0
  finish_load || load_status=$?
  local first_write split=no rejoined=yes
  first_write=$(time_to_first_write "$fault")
  if [ -z "$fenced" ] || [ -z "$promoted_at" ] || [ "$fenced" -gt "$promoted_at" ]; then split=yes; fi
  wait_for 120 "$primary to rejoin as standby" settled_with_primary "$standby" || rejoined=no
  local verdict=passed
  [ $load_status -eq 0 ] && [ $split = no ] && [ $rejoined = yes ] && within "$first_write" $write_deadline_ms ||
    verdict=FAILED
  report primary-cut "$run" "$verdict" "cut $primary off; it stopped taking writes after ${fenced:-never} ms," \
    "$standby promoted after ${promoted_at:-never} ms; split brain: $split; first write after ${first_write} ms;" \
    "rejoined as standby: $rejoined"
}

# --- the tolvani nodes -------------------------------------------------------------------------------

not_running() { ! "${cluster[@]}" running "$1"; }
not_balanced() { ! "${cluster[@]}" balanced "$1"; }

wait_node_back() {
  wait_for 60 "$1 to be ready" "${cluster[@]}" ready "$1"
  wait_for 30 "haproxy to take $1" "${cluster[@]}" balanced "$1"
}

run_node_faults() {
  local run=$1 killed=node1 cut=node2
  start_load
  local kill_fault
  kill_fault=$(now_ms)
  "${cluster[@]}" kill "$killed"
  wait_for 10 "$killed to exit" not_running "$killed"
  "${cluster[@]}" start "$killed"
  wait_node_back "$killed"
  local cut_fault
  cut_fault=$(now_ms)
  "${cluster[@]}" cut "$cut"
  wait_for 10 "haproxy to drop $cut" not_balanced "$cut"
  sleep 3  # the cut lasts a while, as a real one would
  "${cluster[@]}" heal "$cut"
  wait_node_back "$cut"
  local load_status=0
  finish_load || load_status=$?
  local after_kill after_cut lost_kill lost_cut
  after_kill=$(time_to_reconnect "$kill_fault" "$cut_fault")
  after_cut=$(time_to_reconnect "$cut_fault")
  lost_kill=$(count_events socket_lost "$kill_fault" "$cut_fault")
  lost_cut=$(count_events socket_lost "$cut_fault")
  local verdict=passed
  [ $load_status -eq 0 ] && within "$after_kill" $reconnect_deadline_ms && within "$after_cut" $reconnect_deadline_ms ||
    verdict=FAILED
  report node-faults "$run" "$verdict" "killed $killed: $lost_kill sockets back after ${after_kill} ms;" \
    "cut $cut off: $lost_cut sockets back after ${after_cut} ms"
}

run_rolling_restart() {
  local run=$1 node
  start_load
  local fault
  fault=$(now_ms)
  for node in node1 node2 node3; do
    "${cluster[@]}" stop "$node"
    "${cluster[@]}" start "$node"
    wait_node_back "$node"
  done
  local load_status=0
  finish_load || load_status=$?
  local failed sockets
  failed=$(count_events fail "$fault")
  sockets=$(count_events socket_lost "$fault")
  local verdict=passed
  [ $load_status -eq 0 ] && [ "$failed" -eq 0 ] || verdict=FAILED
  report rolling-restart "$run" "$verdict" "$failed failed requests; $sockets sockets moved to another node," \
    "each within $(longest_reconnect_gap "$fault") ms"
}

# --- main --------------------------------------------------------------------------------------------

"$root/scripts/install-deps.sh" server >/dev/null
TOLVANI_TARGETS="tolvani-server bench_cluster_load" "$root/scripts/build.sh" >/dev/null
trap cleanup EXIT
trap 'echo "cluster test: stopped at line $LINENO"' ERR
"${cluster[@]}" down >/dev/null
"${cluster[@]}" up >/dev/null
for fault in "${faults[@]}"; do
  for run in $(seq "$runs"); do
    "run_${fault//-/_}" "$run"
  done
done
echo "cluster test: $failures of $((runs * ${#faults[@]})) runs failed"
[ $failures -eq 0 ]
