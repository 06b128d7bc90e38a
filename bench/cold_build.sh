#!/usr/bin/env bash
# The compiler time of the test command's two builds (everything, then the sanitized server) from a
# fresh clone without ccache, and every translation unit's time and peak memory.
#   bench/cold_build.sh [commit] [jobs]
# Prints the totals, the estimate for 2 cores and the largest units against the limits of one unit.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
commit="${1:-HEAD}"
jobs="${2:-4}"
work="$(mktemp -d /tmp/tolvani-cold.XXXXXX)"
git clone --quiet --no-checkout "$root" "$work/src"
git -C "$work/src" checkout --quiet "$commit"
# The launcher comes from this checkout, so that older commits are measured the same way.
launcher="$root/bench/timed_compile.sh"

export CCACHE_DISABLE=1
build() {
  local name="$1"; shift
  export TOLVANI_COMPILE_LOG="$work/$name.log"
  : >"$TOLVANI_COMPILE_LOG"
  local start=$SECONDS
  TOLVANI_BUILD_DIR="$work/$name" TOLVANI_BUILD_JOBS="$jobs" "$work/src/scripts/build.sh" \
    -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" -DCMAKE_C_COMPILER_LAUNCHER="$launcher" "$@" >"$work/$name.out" 2>&1
  echo "$name: $((SECONDS - start)) s wall with $jobs jobs, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  # Only the logs are kept: the two trees together would take some 10 GB.
  rm -rf "${work:?}/$name"
}
echo "commit $(git -C "$work/src" rev-parse --short=12 HEAD), load average $(cut -d' ' -f1-3 /proc/loadavg)"
build normal
TOLVANI_TARGETS= build asan -DTOLVANI_SANITIZE=address -DTOLVANI_BUILD_CLIENT=OFF -DTOLVANI_BUILD_BENCH=OFF

# Compiler time is the user + system time of every compiler run (links, moc and rcc are not counted). A
# 2-core machine runs two at once: the estimate is the total over 2 (the longest unit bounds it from below).
report() {
  awk -v name="$1" '
    $5 ~ /\.o$/ { units++; cpu += $2 + $3; if ($2 + $3 > 60) slow++; if ($4 > 2097152) big++ }
    END { printf "%s: %d units, compiler time %.1f min; units over 60 s: %d, over 2 GiB: %d (target 0: %s)\n",
                 name, units, cpu / 60, slow, big, slow + big == 0 ? "met" : "NOT met" }' "$work/$1.log"
}
report normal
report asan
cat "$work/normal.log" "$work/asan.log" | awk '{ cpu += $2 + $3 }
  END { printf "both builds: %.1f min of compiler time in all (target <= 60: %s); on 2 cores at least %.1f min\n",
               cpu / 60, cpu <= 3600 ? "met" : "NOT met", cpu / 120 }'
echo "slowest units (cpu s, peak MiB, build):"
for name in normal asan; do
  awk -v name="$name" '{ printf "%8.1f %6d %s %s\n", $2 + $3, $4 / 1024, name, $5 }' "$work/$name.log"
done | sort -rn | head -15
echo "largest units by memory (peak MiB, cpu s, build):"
for name in normal asan; do
  awk -v name="$name" '{ printf "%6d %8.1f %s %s\n", $4 / 1024, $2 + $3, name, $5 }' "$work/$name.log"
done | sort -rn | head -5
echo "logs in $work"
