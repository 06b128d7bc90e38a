#!/usr/bin/env bash
# A Tolvani cluster on this one machine, as an operator runs it on several: each machine is a network
# namespace on one bridge, so that it can be killed or cut off with nftables.
#   monitor  the pg_auto_failover monitor (a PostgreSQL of its own)
#   db1 db2  PostgreSQL 15 under pg_autoctl: a primary and its synchronous standby
#   node1-3  tolvani-server, on the database by a multi-host connection string
#   lb       haproxy on port 8080, balancing the nodes by their /readyz
#
#   cluster.sh up | down | status
#   cluster.sh kill MACHINE    SIGKILL every process of the machine
#   cluster.sh stop MACHINE    SIGTERM to its processes, waits until they have exited
#   cluster.sh start MACHINE   starts a killed or stopped machine's processes again
#   cluster.sh cut MACHINE     drops every packet in and out of the machine (a partition)
#   cluster.sh heal MACHINE    lets them pass again
#   cluster.sh run MACHINE COMMAND…  runs a command inside the machine's namespace
# and, for scripts, questions answered by the exit status or one line:
#   primary | settled | reports MACHINE STATE | ready NODE | balanced NODE | running MACHINE | address MACHINE
# Run as root. Files go to $TOLVANI_CLUSTER_DIR (default /var/tmp/tolvani-cluster).
set -Eeuo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TOLVANI_BUILD_DIR:-$root/build}"
cluster_dir="${TOLVANI_CLUSTER_DIR:-/var/tmp/tolvani-cluster}"
pg_bin=/usr/lib/postgresql/15/bin

# Addresses exist only inside the namespaces this script makes, on its own bridge.
subnet=10.231.0
declare -A host_number=([monitor]=2 [db1]=11 [db2]=12 [node1]=21 [node2]=22 [node3]=23 [lb]=30)
machines=(monitor db1 db2 node1 node2 node3 lb)
database_machines=(db1 db2)
node_machines=(node1 node2 node3)
# Distinct ports, because the instances share this machine's socket folder /var/run/postgresql.
declare -A pg_port=([monitor]=5431 [db1]=5432 [db2]=5433)
node_port=7350
balancer_port=8080 # the packaged haproxy.cfg's
# The key the load generators of bench/ send; the nodes are reached only inside these namespaces.
server_key=defaultkey
switch_namespace=tolvani-switch
# The nodes' system user: not the package's `tolvani`, whose installation the package test checks on
# this same machine.
node_user=tolvani-cluster

address_of() { echo "$subnet.${host_number[$1]}"; }
namespace_of() { echo "tolvani-$1"; }
in_machine() {
  local machine=$1
  shift
  ip netns exec "$(namespace_of "$machine")" "$@"
}
log() { echo "cluster: $*"; }

install_packages() {
  local wanted=(postgresql-15 postgresql-client-15 postgresql-15-auto-failover pg-auto-failover-cli haproxy
                nftables iproute2 curl util-linux) missing=() package
  for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    log "installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
  if ! getent passwd "$node_user" >/dev/null; then
    adduser --quiet --system --group --no-create-home --home /nonexistent "$node_user"
  fi
}

# --- network -------------------------------------------------------------------------------------

network_up() {
  ip netns add "$switch_namespace"
  ip -n "$switch_namespace" link add br0 type bridge
  ip -n "$switch_namespace" link set br0 up
  local machine namespace
  for machine in "${machines[@]}"; do
    namespace=$(namespace_of "$machine")
    ip netns add "$namespace"
    ip link add "tv-$machine" netns "$switch_namespace" type veth peer name eth0 netns "$namespace"
    ip -n "$switch_namespace" link set "tv-$machine" master br0 up
    ip -n "$namespace" addr add "$(address_of "$machine")/24" dev eth0
    ip -n "$namespace" link set eth0 up
    ip -n "$namespace" link set lo up
  done
}

network_down() {
  local machine
  for machine in "${machines[@]}"; do
    ip netns del "$(namespace_of "$machine")" 2>/dev/null || true
  done
  ip netns del "$switch_namespace" 2>/dev/null || true
}

# A partition: the machine's own table drops everything on its link; loopback stays.
cut_off() {
  in_machine "$1" nft -f - <<EOF
table inet tolvani_cut {
  chain input { type filter hook input priority 0; iifname "eth0" drop; }
  chain output { type filter hook output priority 0; oifname "eth0" drop; }
}
EOF
}

heal() { in_machine "$1" nft delete table inet tolvani_cut 2>/dev/null || true; }

# --- processes -----------------------------------------------------------------------------------

# Starts COMMAND… in the machine's namespace as USER, in the background, logging to the machine's
# folder; remembers its pid.
start_process() {
  local machine=$1 user=$2
  shift 2
  local folder="$cluster_dir/$machine"
  in_machine "$machine" setpriv --reuid="$user" --regid="$user" --init-groups \
    env HOME="$folder" XDG_CONFIG_HOME="$folder/config" XDG_DATA_HOME="$folder/share" "$@" \
    </dev/null >>"$folder/process.log" 2>&1 &
  echo $! >"$folder/pid"
}

machine_pids() { ip netns pids "$(namespace_of "$1")" 2>/dev/null || true; }

signal_machine() {
  local pids
  pids=$(machine_pids "$2")
  [ -z "$pids" ] || kill "-$1" $pids 2>/dev/null || true
}

# Polls until the machine runs no process, for at most SECONDS.
wait_machine_idle() {
  local deadline=$((SECONDS + $2))
  while [ -n "$(machine_pids "$1")" ]; do
    if [ $SECONDS -ge $deadline ]; then
      return 1
    fi
    sleep 0.1
  done
}

source "$root/scripts/wait_for.sh"

# --- PostgreSQL under pg_auto_failover ------------------------------------------------------------

as_postgres() {
  local machine=$1
  shift
  local folder="$cluster_dir/$machine"
  in_machine "$machine" setpriv --reuid=postgres --regid=postgres --init-groups \
    env HOME="$folder" XDG_CONFIG_HOME="$folder/config" XDG_DATA_HOME="$folder/share" "$@"
}

monitor_uri() { echo "postgres://autoctl_node@$(address_of monitor):${pg_port[monitor]}/pg_auto_failover?sslmode=disable"; }

# Only the cluster's own subnet may connect, without password: it exists inside these namespaces alone.
allow_subnet() {
  local pgdata="$cluster_dir/$1/pgdata"
  printf 'host all all %s.0/24 trust\nhost replication all %s.0/24 trust\n' "$subnet" "$subnet" \
    >>"$pgdata/pg_hba.conf"
  if as_postgres "$1" "$pg_bin/pg_ctl" -D "$pgdata" status >/dev/null 2>&1; then
    as_postgres "$1" "$pg_bin/pg_ctl" -D "$pgdata" reload >/dev/null
  fi
}

make_machine_folder() {
  install -d -m 0750 -o "$2" -g "$2" "$cluster_dir/$1"
}

create_monitor() {
  make_machine_folder monitor postgres
  as_postgres monitor pg_autoctl create monitor --pgdata "$cluster_dir/monitor/pgdata" \
    --pgport "${pg_port[monitor]}" --hostname "$(address_of monitor)" --no-ssl --skip-pg-hba \
    --pgctl "$pg_bin/pg_ctl" >>"$cluster_dir/monitor/process.log" 2>&1
  allow_subnet monitor
  start_process monitor postgres pg_autoctl run --pgdata "$cluster_dir/monitor/pgdata"
  wait_for 60 "the monitor" database_accepts monitor
  # Failover in seconds rather than the defaults' half minute: the monitor probes every second and
  # gives up on a primary after 3 s without a report; it then waits 6 s for the primary to demote
  # itself, longer than a cut-off primary takes to stop on its own (see prepare_first_primary).
  as_postgres monitor psql -q -h "$(address_of monitor)" -p "${pg_port[monitor]}" -d pg_auto_failover \
    -c "ALTER SYSTEM SET pgautofailover.health_check_period = 1000" \
    -c "ALTER SYSTEM SET pgautofailover.health_check_timeout = 1000" \
    -c "ALTER SYSTEM SET pgautofailover.health_check_max_retries = 1" \
    -c "ALTER SYSTEM SET pgautofailover.health_check_retry_delay = 500" \
    -c "ALTER SYSTEM SET pgautofailover.node_considered_unhealthy_timeout = 3000" \
    -c "ALTER SYSTEM SET pgautofailover.primary_demote_timeout = 6000" \
    -c "SELECT pg_reload_conf()" >/dev/null
}

create_database_machine() {
  local machine=$1
  make_machine_folder "$machine" postgres
  as_postgres "$machine" pg_autoctl create postgres --pgdata "$cluster_dir/$machine/pgdata" \
    --pgport "${pg_port[$machine]}" --hostname "$(address_of "$machine")" --name "$machine" \
    --monitor "$(monitor_uri)" --no-ssl --skip-pg-hba --dbname tolvani \
    --pgctl "$pg_bin/pg_ctl" >>"$cluster_dir/$machine/process.log" 2>&1
  allow_subnet "$machine"
  as_postgres "$machine" pg_autoctl config set --pgdata "$cluster_dir/$machine/pgdata" \
    timeout.network_partition_timeout 3 >/dev/null
  start_database_machine "$machine"
}

start_database_machine() {
  start_process "$1" postgres pg_autoctl run --pgdata "$cluster_dir/$1/pgdata"
}

# The formation's states as the monitor sees them, one "name state" a line.
database_states() {
  as_postgres monitor psql -XAt -F ' ' -h "$(address_of monitor)" -p "${pg_port[monitor]}" \
    -d pg_auto_failover -c "SELECT nodename, reportedstate FROM pgautofailover.node ORDER BY nodename"
}

formation_settled() {
  local states
  states=$(database_states)
  grep -q ' primary$' <<<"$states" && grep -q ' secondary$' <<<"$states"
}

database_accepts() {
  as_postgres "$1" "$pg_bin/pg_isready" -q -h "$(address_of "$1")" -p "${pg_port[$1]}"
}

machine_reports() { database_states | grep -qx "$1 $2"; }

primary_machine() { database_states | awk '$2 == "primary" { print $1 }'; }

# On the first primary, before the standby copies it: the application's role, and replication that
# notices a lost peer within seconds. A primary that lost the monitor stops PostgreSQL once it has
# also not seen its standby for network_partition_timeout; with the default sender timeout (60 s) a
# cut-off primary keeps seeing its standby for a minute. It must have seen the standby at least once
# after losing the monitor, though (pg_autoctl 2.0 counts from that sighting), so the timeout stays
# above the keeper's first check, 2 to 3 s after the cut.
prepare_first_primary() {
  as_postgres db1 psql -q -h "$(address_of db1)" -p "${pg_port[db1]}" -d tolvani \
    -c "CREATE ROLE tolvani LOGIN" -c "ALTER DATABASE tolvani OWNER TO tolvani" \
    -c "ALTER SYSTEM SET wal_sender_timeout = '5s'" -c "ALTER SYSTEM SET wal_receiver_timeout = '5s'" \
    -c "SELECT pg_reload_conf()" >/dev/null
}

# --- tolvani-server nodes ------------------------------------------------------------------------

# Every database machine in one string: libpq tries them in turn and keeps the one that takes writes.
# The keepalives and user timeout end a connection to a machine that was cut off within seconds.
node_conninfo() {
  local hosts=() ports=() machine
  for machine in "${database_machines[@]}"; do
    hosts+=("$(address_of "$machine")")
    ports+=("${pg_port[$machine]}")
  done
  local IFS=,
  echo "host=${hosts[*]} port=${ports[*]} dbname=tolvani user=tolvani target_session_attrs=read-write" \
    "connect_timeout=2 keepalives_idle=2 keepalives_interval=1 keepalives_count=2 tcp_user_timeout=3000"
}

create_node_machine() {
  make_machine_folder "$1" "$node_user"
  start_node_machine "$1"
}

start_node_machine() {
  local machine=$1
  start_process "$machine" "$node_user" "$cluster_dir/bin/tolvani-server" --listen 0.0.0.0 --port "$node_port" \
    --server-key "$server_key" --database "$(node_conninfo)" --token-secret-file "$cluster_dir/token_secret" \
    --data-dir "$cluster_dir/$machine" --trusted-proxy "$(address_of lb)" --threads 2 --database-threads 8
}

ready_answer() {
  in_machine lb curl -s --max-time 2 "http://$(address_of "$1"):$node_port/readyz"
}

node_ready() { ready_answer "$1" | grep -q '"ready"'; }

# The node's state as haproxy sees it: UP, DOWN, or a transition such as "UP 1/2".
balancer_view() {
  in_machine lb curl -s --max-time 2 "http://127.0.0.1:8404/stats;csv" |
    awk -F, -v node="$1" '$1 == "tolvani_nodes" && $2 == node { print $18 }'
}

balanced() { [ "$(balancer_view "$1")" = UP ]; }

install_server_binary() {
  if [ ! -x "$build_dir/server/tolvani-server" ]; then
    "$root/scripts/install-deps.sh" server
    TOLVANI_TARGETS=tolvani-server "$root/scripts/build.sh"
  fi
  install -d -m 0755 "$cluster_dir/bin"
  install -m 0755 "$build_dir/server/tolvani-server" "$cluster_dir/bin/"
  # One signing secret for all nodes, readable by the service alone.
  (umask 077 && od -An -tx1 -N32 /dev/urandom | tr -d ' \n' >"$cluster_dir/token_secret")
  chown "$node_user:$node_user" "$cluster_dir/token_secret"
}

# --- the balancer --------------------------------------------------------------------------------

# The packaged example configuration, with this cluster's nodes, its log on stderr and a page of the
# nodes' states for scripts (GET /stats;csv on the balancer's loopback).
create_balancer() {
  make_machine_folder lb haproxy
  local machine
  {
    sed -e '/^    server /d' -e 's|^    log /dev/log .*|    log stderr format short local0 notice|' \
      "$root/packaging/server/haproxy.cfg"
    for machine in "${node_machines[@]}"; do
      echo "    server $machine $(address_of "$machine"):$node_port check"
    done
    printf '\nfrontend stats\n    bind 127.0.0.1:8404\n    stats enable\n    stats uri /stats\n'
  } >"$cluster_dir/lb/haproxy.cfg"
  start_balancer
}

# haproxy starts as root to bind, then runs as the haproxy user its configuration names.
start_balancer() {
  in_machine lb haproxy -W -db -f "$cluster_dir/lb/haproxy.cfg" </dev/null >>"$cluster_dir/lb/process.log" 2>&1 &
  echo $! >"$cluster_dir/lb/pid"
}

# --- commands ------------------------------------------------------------------------------------

start_machine() {
  case "$1" in
    monitor) start_process monitor postgres pg_autoctl run --pgdata "$cluster_dir/monitor/pgdata" ;;
    db1 | db2) start_database_machine "$1" ;;
    node1 | node2 | node3) start_node_machine "$1" ;;
    lb) start_balancer ;;
    *) log "no machine $1" && return 1 ;;
  esac
}

up() {
  if [ -d "$cluster_dir" ]; then
    log "$cluster_dir exists: run '$0 down' first"
    return 1
  fi
  trap 'log "failed; the logs are in $cluster_dir/*/process.log"' ERR
  install_packages
  install -d -m 0755 "$cluster_dir"
  install_server_binary
  network_up
  log "monitor"
  create_monitor
  log "primary db1"
  create_database_machine db1
  wait_for 60 "db1 alone as primary" machine_reports db1 single
  wait_for 60 "db1 to accept connections" database_accepts db1
  prepare_first_primary
  log "standby db2"
  create_database_machine db2
  wait_for 120 "a primary and a secondary" formation_settled
  log "nodes"
  local machine
  for machine in "${node_machines[@]}"; do
    create_node_machine "$machine"
  done
  for machine in "${node_machines[@]}"; do
    wait_for 60 "$machine to be ready" node_ready "$machine"
  done
  log "balancer"
  create_balancer
  wait_for 20 "the balancer" in_machine lb curl -sf "http://127.0.0.1:$balancer_port/readyz"
  status
}

down() {
  local machine
  for machine in "${machines[@]}"; do
    heal "$machine"
    signal_machine TERM "$machine"
  done
  for machine in "${machines[@]}"; do
    wait_machine_idle "$machine" 20 || signal_machine KILL "$machine"
    wait_machine_idle "$machine" 5 || log "$machine still runs processes"
  done
  network_down
  rm -rf "$cluster_dir"
  log "down"
}

status() {
  local machine
  if [ ! -d "$cluster_dir" ]; then
    log "not up"
    return 0
  fi
  for machine in "${machines[@]}"; do
    local state=running
    [ -n "$(machine_pids "$machine")" ] || state=stopped
    if in_machine "$machine" nft list table inet tolvani_cut >/dev/null 2>&1; then state="$state, cut off"; fi
    printf '%-8s %-15s %s\n' "$machine" "$(address_of "$machine")" "$state"
  done
  echo "-- databases (monitor's view)"
  as_postgres monitor pg_autoctl show state --pgdata "$cluster_dir/monitor/pgdata" 2>/dev/null ||
    echo "monitor unreachable"
  as_postgres monitor psql -XAt -h "$(address_of monitor)" -p "${pg_port[monitor]}" -d pg_auto_failover \
    -c "SELECT 'number_sync_standbys: ' || number_sync_standbys FROM pgautofailover.formation" 2>/dev/null || true
  local primary
  primary=$(primary_machine 2>/dev/null || true)
  if [ -n "$primary" ]; then
    as_postgres "$primary" psql -XAt -h "$(address_of "$primary")" -p "${pg_port[$primary]}" -d tolvani \
      -c "SELECT 'on $primary: synchronous_standby_names = ' || current_setting('synchronous_standby_names') ||
                 ', synchronous_commit = ' || current_setting('synchronous_commit')" 2>/dev/null || true
  fi
  echo "-- nodes (/readyz)"
  for machine in "${node_machines[@]}"; do
    printf '%-8s %s\n' "$machine" "$(ready_answer "$machine" || echo unreachable)"
  done
  echo "-- balancer"
  in_machine lb curl -s --max-time 2 -o /dev/null -w "GET /readyz through haproxy: %{http_code}\n" \
    "http://127.0.0.1:$balancer_port/readyz" || echo "balancer unreachable"
  for machine in "${node_machines[@]}"; do
    printf '%-8s %s\n' "$machine" "$(balancer_view "$machine")"
  done
}

command=${1:-status}
case "$command" in
  up) up ;;
  down) down ;;
  status) status ;;
  kill) signal_machine KILL "$2" ;;
  stop) signal_machine TERM "$2" && wait_machine_idle "$2" 30 ;;
  start) start_machine "$2" ;;
  cut) cut_off "$2" ;;
  heal) heal "$2" ;;
  run) shift && in_machine "$@" ;;
  primary) primary_machine ;;
  settled) formation_settled ;;
  reports) machine_reports "$2" "$3" ;;
  address) address_of "$2" ;;
  running) [ -n "$(machine_pids "$2")" ] ;;
  ready) node_ready "$2" ;;
  balanced) balanced "$2" ;;
  *) sed -n '2,19p' "$0" && exit 1 ;;
esac
