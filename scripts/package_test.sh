#!/usr/bin/env bash
# Builds the two Debian packages from the test build (build/ or $TOLVANI_BUILD_DIR), checks them with
# lintian and installs them into this machine: the server runs as its unit runs it, the app's Backend
# signs in against it with the installed settings, and removing and purging leave what they should.
# Needs root, dpkg and apt-get (skipped otherwise); purges what it installed however it ends.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TOLVANI_BUILD_DIR:-$root/build}"

if [ "$(id -u)" -ne 0 ] || ! command -v dpkg >/dev/null || ! command -v apt-get >/dev/null; then
  echo "package_test: skipped: it installs the packages into this machine, which needs root, dpkg and apt-get"
  exit 0
fi

packages=(tolvani tolvani-server)
unit=/lib/systemd/system/tolvani-server.service
server_conf=/etc/tolvani/server.conf
app_conf=/etc/xdg/Tolvani/server.cfg
data_dir=/var/lib/tolvani
backups=/var/backups/tolvani
tls_dir=/etc/tolvani/tls
systemd_runs=false
if [ -d /run/systemd/system ]; then systemd_runs=true; fi
checks=0

fail() {
  echo "package_test: FAILED: $*" >&2
  exit 1
}
passed() {
  checks=$((checks + 1))
  echo "package_test: ok: $*"
}
expect_equal() { # what, actual, expected
  if [ "$2" != "$3" ]; then fail "$1: '$2', expected '$3'"; fi
  passed "$1"
}
expect_gone() {
  for path in "$@"; do
    if [ -e "$path" ] || [ -L "$path" ]; then fail "$path is still there"; fi
  done
  passed "gone: $*"
}
package_status() { dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null || echo not-installed; }
server_processes() { pgrep -u tolvani 2>/dev/null || true; }

# Whatever is on the machine already is not this test's to purge.
for package in "${packages[@]}"; do
  if [ "$(package_status "$package")" != not-installed ]; then
    fail "$package is on this machine already; purge it first (apt-get purge ${packages[*]})"
  fi
done
if getent passwd tolvani >/dev/null || getent group tolvani >/dev/null || [ -e "$data_dir" ] ||
  [ -e "$backups" ] || [ -e /etc/tolvani ]; then
  fail "a user or group tolvani, $data_dir, $backups or /etc/tolvani exists already: not this test's to delete"
fi

work="$(mktemp -d)"
server_pid=""
other_pid=""
installed=false
clean_up() {
  local status=$?
  for pid in $server_pid $other_pid; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
  if $installed; then
    echo "package_test: purging what it installed"
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q "${packages[@]}" >/dev/null 2>&1 ||
      dpkg --purge "${packages[@]}" || true
  fi
  rm -rf "$work" "$backups"
  exit "$status"
}
trap clean_up EXIT

echo "package_test: building the packages from $build_dir"
TOLVANI_BUILD_DIR="$build_dir" "$root/scripts/package.sh"
debs=("$build_dir"/packages/*.deb)
sign_in="$build_dir/client/tests/package_sign_in"
[ -x "$sign_in" ] || fail "$sign_in is missing: the build folder needs the app's tests"

echo "package_test: lintian"
lintian --fail-on error "${debs[@]}" || fail "lintian found errors"
passed "lintian: no errors"

installed=true
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${debs[@]}"
for package in "${packages[@]}"; do expect_equal "$package status" "$(package_status "$package")" installed; done

# Installing made the user, the data folder and the settings' rights, and started nothing.
expect_equal "tolvani is a system user without a shell" \
  "$(getent passwd tolvani | awk -F: '{print ($3 < 1000), $6, $7}')" "1 $data_dir /usr/sbin/nologin"
expect_equal "data folder owner and mode" "$(stat -c '%U:%G %a' "$data_dir")" "tolvani:tolvani 700"
expect_equal "server settings owner and mode" "$(stat -c '%U:%G %a' "$server_conf")" "root:tolvani 640"
expect_equal "no server process after installing" "$(server_processes)" ""
alert_rules=/usr/share/tolvani-server/prometheus/tolvani-alerts.yml
[ -f "$alert_rules" ] || fail "the package has no $alert_rules"
if command -v promtool >/dev/null; then
  promtool check rules "$alert_rules" || fail "promtool refuses the installed $alert_rules"
fi
passed "the alerting rules are installed"
if $systemd_runs; then
  expect_equal "unit not enabled" "$(systemctl is-enabled tolvani-server || true)" disabled
fi

# The server on the settings file: any free port, and a server key of this run's own.
server_key="$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')"
sed -i -e 's/^port=.*/port=0/' -e "s/^#server-key=\$/server-key=$server_key/" "$server_conf"
grep -qx "server-key=$server_key" "$server_conf" || fail "$server_conf has no '#server-key=' line to fill in"
expect_equal "server settings keep owner and mode when edited" "$(stat -c '%U:%G %a' "$server_conf")" \
  "root:tolvani 640"

log="$work/server.log"
# Starts the server as its unit does and sets $port from its log.
start_server() {
  if $systemd_runs; then
    since="$(date '+%Y-%m-%d %H:%M:%S')"
    systemctl start tolvani-server
    read_log() { journalctl -u tolvani-server --since "$since" -o cat >"$log"; }
  else
    # No systemd here: the unit's own command line, user and working folder.
    read -ra command <<<"$(sed -n 's/^ExecStart=//p' "$unit")"
    user="$(sed -n 's/^User=//p' "$unit")"
    working_dir="$(sed -n 's/^WorkingDirectory=//p' "$unit")"
    echo "package_test: starting '${command[*]}' as $user in $working_dir"
    (cd "$working_dir" && exec setpriv --reuid="$user" --regid="$user" --init-groups -- "${command[@]}") \
      >"$log" 2>&1 &
    server_pid=$!
    read_log() { :; }
  fi
  port=""
  for _ in $(seq 300); do
    read_log
    port="$(grep -o 'listening on 127\.0\.0\.1:[0-9]*' "$log" | sed 's/.*://' || true)"
    if [ -n "$port" ]; then break; fi
    if [ -n "$server_pid" ] && ! kill -0 "$server_pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  [ -n "$port" ] || { cat "$log"; fail "tolvani-server did not start on 127.0.0.1"; }
  passed "tolvani-server listens on 127.0.0.1:$port, as its settings say"
}
# Without systemd the maintainer scripts stop the server they find: it must have drained and exited 0.
expect_stopped_by_package() { # what
  if ! $systemd_runs; then
    # By its command line: an ended child stays a zombie until waited for, without one.
    for _ in $(seq 300); do
      if ! pgrep -u tolvani -f -x "${command[*]}" >/dev/null; then break; fi
      sleep 0.1
    done
    if pgrep -u tolvani -f -x "${command[*]}" >/dev/null; then fail "$1: tolvani-server still runs"; fi
    wait "$server_pid" || fail "$1: tolvani-server did not exit cleanly"
    server_pid=""
    grep -q "draining" "$log" || fail "$1: the server was not drained"
  fi
  expect_equal "no server process after $1" "$(server_processes)" ""
}
start_server
expect_equal "token secret made on first start, owner-only" "$(stat -c '%U %a' "$data_dir/token_secret")" \
  "tolvani 600"

# The app's Backend, with the system-wide settings the package installed (the user has none).
sed -i -e "s/^key=.*/key=$server_key/" -e "s/^port=.*/port=$port/" "$app_conf"
mkdir "$work/config"
sign_in_output="$(XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS=/etc/xdg QT_QPA_PLATFORM=offscreen \
  "$sign_in" 2>&1)" || { echo "$sign_in_output"; fail "signing in against the installed server"; }
echo "$sign_in_output"
grep -qx "server.cfg: $app_conf" <<<"$sign_in_output" || fail "the app did not read $app_conf"
passed "the app's Backend signed in with $app_conf"

# certbot's deploy hook: the renewed files go to the tls folder for the group tolvani, and the server
# is told (it has no TLS here, and says so).
lineage="$work/live/play.example.org"
mkdir -p "$lineage"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=play.example.org -keyout "$lineage/privkey.pem" \
  -out "$lineage/fullchain.pem" 2>/dev/null
RENEWED_LINEAGE="$lineage" /usr/share/tolvani-server/certbot-deploy-hook
for file in fullchain.pem privkey.pem; do
  expect_equal "$file from the deploy hook" "$(stat -c '%U:%G %a' "$tls_dir/$file")" "root:tolvani 640"
  cmp -s "$lineage/$file" "$tls_dir/$file" || fail "the deploy hook's $file differs from certbot's"
done
expect_equal "tls folder from the deploy hook" "$(stat -c '%U:%G %a' "$tls_dir")" "root:tolvani 750"
if ! $systemd_runs; then
  for _ in $(seq 100); do
    if grep -q "SIGHUP: no TLS certificate to read again" "$log"; then break; fi
    sleep 0.1
  done
  grep -q "SIGHUP: no TLS certificate to read again" "$log" || fail "the deploy hook sent the server no SIGHUP"
  passed "the deploy hook made the server read its certificate again"
fi

# An upgrade (the same package again) replaces the binary under the running server: it is stopped
# first, or, under systemd, restarted on the new one.
DEBIAN_FRONTEND=noninteractive dpkg -i "$build_dir"/packages/tolvani-server_*.deb
if $systemd_runs; then
  expect_equal "the unit runs on after the upgrade" "$(systemctl is-active tolvani-server || true)" active
else
  expect_stopped_by_package "upgrading"
  start_server
fi

# Removing stops the service and keeps the data, the settings and the user.
DEBIAN_FRONTEND=noninteractive apt-get remove -y -q "${packages[@]}"
expect_stopped_by_package "removing"
for package in "${packages[@]}"; do
  expect_equal "$package status after removing" "$(package_status "$package")" config-files
done
expect_gone /usr/bin/tolvani /usr/bin/tolvani-server "$unit" /usr/share/applications/tolvani.desktop
for kept in "$data_dir/tolvani.db" "$data_dir/token_secret" "$server_conf" "$app_conf"; do
  [ -f "$kept" ] || fail "$kept went with remove"
done
getent passwd tolvani >/dev/null || fail "the user tolvani went with remove"
passed "removing kept the data, the settings and the user"

# What the documents have the operator make for the user: the shared secret and the backups.
install -o tolvani -g tolvani -m 0600 /dev/null /etc/tolvani/token_secret
install -d -o tolvani -g tolvani -m 0700 "$backups"
install -o tolvani -g tolvani -m 0600 /dev/null "$backups/tolvani-2027-01-01.db"

# Purging while a process of the user runs (a backup, say) keeps the data and the user, and says why.
setpriv --reuid=tolvani --regid=tolvani --init-groups -- sleep 300 &
other_pid=$!
if purge_output="$(DEBIAN_FRONTEND=noninteractive apt-get purge -y -q "${packages[@]}" 2>&1)"; then
  fail "purging went ahead while a process of tolvani ran"
fi
grep -q "not purging while processes of the user tolvani run" <<<"$purge_output" ||
  { echo "$purge_output"; fail "the refused purge does not say why"; }
for kept in "$data_dir/tolvani.db" "$data_dir/token_secret" /etc/tolvani/token_secret; do
  [ -f "$kept" ] || fail "$kept went with the refused purge"
done
getent passwd tolvani >/dev/null || fail "the user tolvani went with the refused purge"
passed "purging refused while a process of tolvani ran, and kept the data and the user"
kill "$other_pid" && wait "$other_pid" 2>/dev/null || true
other_pid=""

# Purging leaves nothing the deleted user could own, and says what it gave to root. The app went with
# the refused purge already.
purge_output="$(DEBIAN_FRONTEND=noninteractive apt-get purge -y -q tolvani-server 2>&1)" ||
  { echo "$purge_output"; fail "purging failed"; }
installed=false
grep -q "kept the backups in $backups" <<<"$purge_output" ||
  { echo "$purge_output"; fail "purging did not report the backups it kept"; }
expect_equal "backups given to root" "$(stat -c '%U:%G %a' "$backups" "$backups/tolvani-2027-01-01.db" | sort -u)" \
  "$(printf 'root:root 600\nroot:root 700')"
for package in "${packages[@]}"; do
  expect_equal "$package status after purging" "$(package_status "$package")" not-installed
  if dpkg -L "$package" >/dev/null 2>&1; then fail "dpkg still lists files of $package"; fi
done
expect_gone "$data_dir" /etc/tolvani /etc/xdg/Tolvani /usr/share/tolvani-server /etc/systemd/system/tolvani-server.service \
  /var/lib/systemd/deb-systemd-helper-enabled/tolvani-server.service.dsh-also \
  /var/lib/systemd/deb-systemd-helper-masked/tolvani-server.service
if getent passwd tolvani >/dev/null || getent group tolvani >/dev/null; then fail "user or group tolvani left"; fi
passed "purging removed the user and group"

echo "package_test: all $checks checks passed"
