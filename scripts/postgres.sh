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

_postgres_free_port() {
  local port
  for _ in $(seq 50); do
    port=$((20000 + RANDOM % 30000))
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
  # A port that looked free may be taken by the time the cluster binds it (another cluster starting,
  # or the local end of an outgoing connection): try another.
  for _ in 1 2 3; do
    postgres_port=$(_postgres_free_port)
    if _postgres_as_owner "$postgres_bin/pg_ctl" -D "$postgres_dir/data" -l "$postgres_dir/server.log" -w \
      -o "-c listen_addresses=127.0.0.1 -c port=$postgres_port -c unix_socket_directories=$postgres_dir \
          -c max_connections=300 -c fsync=on" start >/dev/null; then
      export TOLVANI_TEST_POSTGRES="postgresql://$user@127.0.0.1:$postgres_port/postgres"
      echo "postgres: throw-away cluster on 127.0.0.1:$postgres_port"
      return 0
    fi
  done
  cat "$postgres_dir/server.log"
  return 1
}

postgres_stop() {
  [ -n "${postgres_dir:-}" ] || return 0
  _postgres_as_owner "$postgres_bin/pg_ctl" -D "$postgres_dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$postgres_dir"
  postgres_dir=
}
