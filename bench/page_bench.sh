#!/usr/bin/env bash
# Builds and runs one of the app's page benchmarks, bench_<name>, drawn offscreen unless a display is
# given:  page_bench.sh <name>
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TOLVANI_BUILD_DIR:-$root/build}"
target="bench_$1"
TOLVANI_TARGETS="$target" "$root/scripts/build.sh" >/dev/null
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
fi
exec "$build_dir/bench/$target"
