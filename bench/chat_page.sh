#!/usr/bin/env bash
# The chat page benchmark.
exec "$(dirname "$0")/page_bench.sh" chat_page
