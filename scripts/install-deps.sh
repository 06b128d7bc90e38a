#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs. Idempotent: packages already present are skipped,
# so a second run installs nothing. Works as root and through sudo.
set -euo pipefail

server_packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates ccache
  libboost1.81-dev libboost-json1.81-dev libboost-system1.81-dev libboost-program-options1.81-dev libboost-url1.81-dev
  libsoci-dev libsqlite3-dev libpq-dev postgresql-15 postgresql-client-15
  libsodium-dev libssl-dev libspdlog-dev libfmt-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev prometheus-cpp-dev lintian file
  prometheus  # promtool, which checks the alerting rules
)
client_packages=(
  qt6-base-dev qt6-svg-dev qt6-websockets-dev qcoro-qt6-dev qtkeychain-qt6-dev libgl-dev libsodium-dev
  fonts-roboto-unhinted fonts-noto-color-emoji xvfb xauth librsvg2-bin
  qt6-multimedia-dev  # the short sounds
  dbus dbus-daemon  # the session bus that the notification tests start
)

case "${1:-all}" in
  server) wanted=("${server_packages[@]}") ;;
  client) wanted=("${client_packages[@]}") ;;
  *) wanted=("${server_packages[@]}" "${client_packages[@]}") ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
