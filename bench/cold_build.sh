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
  echo "$name: $((SECONDS - start)) s wall with $jobs jobs"
}
echo "commit $(git -C "$work/src" rev-parse --short=12 HEAD), load average $(cut -d' ' -f1-3 /proc/loadavg)"
build normal
TOLVANI_TARGETS= build asan -DTOLVANI_SANITIZE=address -DTOLVANI_BUILD_CLIENT=OFF -DTOLVANI_BUILD_BENCH=OFF

# Compiler time is user + system time of every compiler run; links are counted apart. A 2-core machine
# runs two at once: the estimate is the total over 2 (the longest unit bounds it from below).
report() {
  awk -v name="$1" '
    $5 ~ /\.o$/ { units++; cpu += $2 + $3; if ($2 + $3 > 60) slow++; if ($4 > 2097152) big++ }
    $5 !~ /\.o$/ { links += $2 + $3 }
    END { printf "%s: %d units, compiler time %.1f min, links %.1f min; units over 60 s: %d, over 2 GiB: %d\n",
                 name, units, cpu / 60, links / 60, slow, big }' "$work/$1.log"
}
report normal
report asan
cat "$work/normal.log" "$work/asan.log" | awk '$5 ~ /\.o$/ { cpu += $2 + $3 } $5 !~ /\.o$/ { cpu += $2 + $3 }
  END { printf "both builds: %.1f min of processor time in all; on 2 cores at least %.1f min\n", cpu / 60, cpu / 120 }'
echo "slowest units (cpu s, peak MiB, build):"
for name in normal asan; do
  awk -v name="$name" '{ printf "%8.1f %6d %s %s\n", $2 + $3, $4 / 1024, name, $5 }' "$work/$name.log"
done | sort -rn | head -15
echo "largest units by memory (peak MiB, cpu s, build):"
for name in normal asan; do
  awk -v name="$name" '{ printf "%6d %8.1f %s %s\n", $4 / 1024, $2 + $3, name, $5 }' "$work/$name.log"
done | sort -rn | head -5
echo "logs in $work"
