#!/usr/bin/env bash
# The friends tab benchmark.
exec "$(dirname "$0")/page_bench.sh" friends_tab
