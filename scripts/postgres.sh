#!/usr/bin/env bash
# A throw-away PostgreSQL 15 cluster on a free loopback port. Source this file, then:
#   postgres_start   sets TOLVANI_TEST_POSTGRES (a connection URL) and starts the cluster
#   postgres_stop    stops it and removes its files
# As root the cluster runs as the postgres user; otherwise as the current user.

postgres_bin=/usr/lib/postgresql/15/bin

_postgres_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# A port below the kernel's range for outgoing connections: a port that a client socket happens to
# use is free to connect() to, yet the cluster could not bind it.
_postgres_free_port() {
  local ephemeral_low port
  ephemeral_low=$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 32768)
  if [ "$ephemeral_low" -le 11000 ]; then ephemeral_low=32768; fi
  for _ in $(seq 50); do
    port=$((10000 + RANDOM % (ephemeral_low - 10000)))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

postgres_start() {
  postgres_dir=$(mktemp -d /tmp/tolvani-pg.XXXXXX)
  chmod 755 "$postgres_dir"
  if [ "$(id -u)" -eq 0 ]; then chown postgres:postgres "$postgres_dir"; fi
  local user
  user=$(_postgres_as_owner id -un)
  _postgres_as_owner "$postgres_bin/initdb" -D "$postgres_dir/data" -U "$user" --auth=trust \
    --encoding=UTF8 --locale=C.UTF-8 >"$postgres_dir/initdb.log" 2>&1 || {
    cat "$postgres_dir/initdb.log"
    return 1
  }
  # Another process may take the port between the check and the bind: try a few others then.
  local attempt
  for attempt in 1 2 3 4 5; do
    postgres_port=$(_postgres_free_port)
    if _postgres_as_owner "$postgres_bin/pg_ctl" -D "$postgres_dir/data" -l "$postgres_dir/server.log" -w \
      -o "-c listen_addresses=127.0.0.1 -c port=$postgres_port -c unix_socket_directories=$postgres_dir \
          -c max_connections=300 -c fsync=on" start >/dev/null; then
      break
    fi
    if [ "$attempt" -eq 5 ]; then
      cat "$postgres_dir/server.log"
      return 1
    fi
  done
  export TOLVANI_TEST_POSTGRES="postgresql://$user@127.0.0.1:$postgres_port/postgres"
  echo "postgres: throw-away cluster on 127.0.0.1:$postgres_port"
}

postgres_stop() {
  [ -n "${postgres_dir:-}" ] || return 0
  _postgres_as_owner "$postgres_bin/pg_ctl" -D "$postgres_dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$postgres_dir"
  postgres_dir=
}
