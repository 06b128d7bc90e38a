#!/usr/bin/env bash
# The four-in-a-row page benchmark.
exec "$(dirname "$0")/page_bench.sh" connect_four_page
