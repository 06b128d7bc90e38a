#!/usr/bin/env bash
# Builds and runs the kit long-list benchmark, drawn offscreen unless a display is given.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TOLVANI_BUILD_DIR:-$root/build}"
TOLVANI_TARGETS=bench_long_list "$root/scripts/build.sh" >/dev/null
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
fi
exec "$build_dir/bench/bench_long_list"
