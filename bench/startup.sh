#!/usr/bin/env bash
# Builds and runs the start-up benchmark; on a machine without a display, on a virtual X screen.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TOLVANI_BUILD_DIR:-$root/build}"
TOLVANI_TARGETS=bench_startup "$root/scripts/build.sh" >/dev/null
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1400x24" "$build_dir/bench/bench_startup"
fi
exec "$build_dir/bench/bench_startup"
