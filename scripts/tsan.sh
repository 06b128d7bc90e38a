#!/usr/bin/env bash
# Builds the server's tests with ThreadSanitizer into build-tsan/ (or $TOLVANI_TSAN_BUILD_DIR) and runs
# them, the PostgreSQL ones against a throw-away cluster. Not part of scripts/test.sh: reports about the
# uninstrumented libraries (SOCI, libpq, SQLite) make it too noisy to gate on. Extra arguments go to ctest
# (e.g. -R SocketLifetime).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TOLVANI_TSAN_BUILD_DIR:-$root/build-tsan}"

"$root/scripts/install-deps.sh" server
TOLVANI_BUILD_DIR="$build_dir" TOLVANI_TARGETS=tolvani-server-tests "$root/scripts/build.sh" \
  -DTOLVANI_SANITIZE=thread -DTOLVANI_BUILD_CLIENT=OFF -DTOLVANI_BUILD_BENCH=OFF

source "$root/scripts/postgres.sh"
trap postgres_stop EXIT
postgres_start

cd "$build_dir"
TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1" ctest --output-on-failure --timeout 900 -j "$(nproc)" "$@"
