#!/usr/bin/env bash
# The scaling curve: bench_scaling (moves and chat messages per second with 1, 2 and 4 nodes) on a fresh
# throw-away PostgreSQL per run, then, where gnuplot is installed, the curve of the last run drawn into
# docs/scaling.png.
#   scaling.sh [runs (1)] [bench_scaling arguments: seconds, tables per node, chats per node]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TOLVANI_BUILD_DIR:-$root/build}"
runs="${1:-1}"
shift || true
TOLVANI_TARGETS="bench_scaling" "$root/scripts/build.sh" >/dev/null
ulimit -n "$(ulimit -Hn)"

source "$root/scripts/postgres.sh"
trap postgres_stop EXIT
data="$(mktemp /tmp/tolvani-scaling.XXXXXX)"
for run in $(seq "$runs"); do
  postgres_start >/dev/null
  echo "run $run, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  TOLVANI_BENCH_DATABASE="$TOLVANI_TEST_POSTGRES" "$build_dir/bench/bench_scaling" "${1:-10}" "${2:-24}" "${3:-100}" "$data"
  postgres_stop
done

if ! command -v gnuplot >/dev/null; then
  echo "scaling: gnuplot is not installed (apt-get install gnuplot-nox); no picture drawn"
  exit 0
fi
# Throughput against nodes, with the line of perfect scaling from one node for each.
gnuplot <<PLOT
set terminal pngcairo size 800,480 font "sans,11"
set output "$root/docs/scaling.png"
set title "tolvani-server on one PostgreSQL: throughput by nodes"
set xlabel "nodes"
set ylabel "per second"
set xtics (1, 2, 4)
set key left top
set grid
stats "$data" using 2 every ::0::0 nooutput name "moves"
stats "$data" using 3 every ::0::0 nooutput name "chat"
plot "$data" using 1:2 with linespoints lw 2 title "moves", \
     "$data" using 1:3 with linespoints lw 2 title "chat messages delivered", \
     [1:4] moves_max * x with lines dt 2 title "moves, each node as the first", \
     [1:4] chat_max * x with lines dt 2 title "chat, each node as the first"
PLOT
echo "scaling: drawn into docs/scaling.png"
