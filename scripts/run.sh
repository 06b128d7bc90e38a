#!/usr/bin/env bash
# Installs what is missing, builds, writes client/server.cfg for the local server (unless there is
# one), starts tolvani-server in the background on 127.0.0.1:7350 with SQLite in data/, then the app.
# The server stops when the app closes. Without a display only the server runs, in the foreground.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TOLVANI_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
config="$root/client/server.cfg"
if [ ! -f "$config" ]; then
  printf '[server]\nkey=defaultkey\nhost=127.0.0.1\nport=7350\nscheme=http\n' >"$config"
  echo "run: wrote $config for the local server"
fi
# Run from here, the app is in the development environment.
TOLVANI_TARGETS="tolvani-server tolvani" "$root/scripts/build.sh" -DTOLVANI_DEVELOPMENT_BUILD=ON

server=("$build_dir/server/tolvani-server" --listen 127.0.0.1 --port 7350 --data-dir "$root/data")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: this machine has no display, so the app cannot open a window here."
  echo "run: scripts/test.sh builds everything and runs all tests, the app's with a virtual screen."
  echo "run: serving the API in the foreground on 127.0.0.1:7350 (Ctrl-C stops it)."
  exec "${server[@]}"
fi

log="$build_dir/tolvani-server.log"
"${server[@]}" >"$log" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' EXIT

for _ in $(seq 100); do
  if grep -q "listening on" "$log"; then break; fi
  if ! kill -0 "$server_pid" 2>/dev/null; then
    cat "$log"
    echo "run: tolvani-server did not start"
    exit 1
  fi
  sleep 0.1
done
echo "run: tolvani-server on 127.0.0.1:7350 (log: $log)"
"$build_dir/client/tolvani"
