#!/usr/bin/env bash
# The dice page benchmark.
exec "$(dirname "$0")/page_bench.sh" dice_page
