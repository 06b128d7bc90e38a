#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, the PostgreSQL ones against a
# throw-away cluster that is stopped again however the tests end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TOLVANI_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
# CI refuses code that warns; on a developer's machine warnings are shown and the build goes on.
warnings_as_errors=OFF
if [ "${CI:-}" = true ]; then warnings_as_errors=ON; fi
"$root/scripts/build.sh" -DCMAKE_COMPILE_WARNING_AS_ERROR="$warnings_as_errors"

source "$root/scripts/postgres.sh"
trap postgres_stop EXIT
postgres_start

export QT_QPA_PLATFORM=offscreen
cd "$build_dir"
ctest --output-on-failure --timeout 900 -j "$(nproc)"

# The Debian packages of this build, installed into the machine and purged again (as root only).
TOLVANI_BUILD_DIR="$build_dir" "$root/scripts/package_test.sh"

# The server's tests again under AddressSanitizer and UndefinedBehaviorSanitizer, in a build folder of
# their own with the server alone (every server target: tests start the server binary as a child), so
# that memory faults fail a test instead of passing by luck.
sanitize_dir="${TOLVANI_SANITIZE_BUILD_DIR:-$root/build-asan}"
TOLVANI_BUILD_DIR="$sanitize_dir" TOLVANI_TARGETS= "$root/scripts/build.sh" \
  -DTOLVANI_SANITIZE=address -DTOLVANI_BUILD_CLIENT=OFF -DTOLVANI_BUILD_BENCH=OFF \
  -DCMAKE_COMPILE_WARNING_AS_ERROR="$warnings_as_errors"
cd "$sanitize_dir"
# A sanitized node takes two to three times the processor time of a plain one, and the multi-node tests
# wait on each other's heartbeats and reconnections: half as many tests at once keeps them in their time.
sanitize_jobs=$(( $(nproc) / 2 ))
if [ "$sanitize_jobs" -lt 2 ]; then sanitize_jobs=2; fi
ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure --timeout 900 -j "$sanitize_jobs"
