#!/usr/bin/env bash
# Configures and builds into build/ (or $TOLVANI_BUILD_DIR): everything, or the targets named in
# $TOLVANI_TARGETS. Extra arguments go to cmake.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TOLVANI_BUILD_DIR:-$root/build}"

# Each compiler process of this code base takes up to ~1.5 GiB: bound the jobs by memory as well as cores.
memory_gib=$(awk '/MemAvailable/ {print int($2 / 1048576)}' /proc/meminfo)
jobs=$(nproc)
if [ "$jobs" -gt $((memory_gib * 2 / 3)) ]; then jobs=$((memory_gib * 2 / 3)); fi
if [ "$jobs" -lt 1 ]; then jobs=1; fi
# Several builds sharing one machine each take a share of it.
jobs="${TOLVANI_BUILD_JOBS:-$jobs}"

# Rebuilds of the same sources (a fresh clone, a second build folder) come from ccache where it is
# installed; paths are hashed relative to the checkout so that clones share the cache.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$root" -B "$build_dir" -G Ninja "${launcher[@]}" "$@"
targets=()
for target in ${TOLVANI_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$build_dir" --parallel "$jobs" "${targets[@]}"
