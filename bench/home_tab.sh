#!/usr/bin/env bash
# The home tab benchmark.
exec "$(dirname "$0")/page_bench.sh" home_tab
