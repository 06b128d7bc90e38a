#!/usr/bin/env bash
# The kit long-list benchmark.
exec "$(dirname "$0")/page_bench.sh" long_list
