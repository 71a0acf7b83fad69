#!/usr/bin/env bash
# MSGSHOW's throughput without a terminal: a 100 MB display file of plain
# text lines (CR LF, no codes but the first, which switches paging off) shown
# on the headless console, timed side by side with `cat FILE >/dev/null` of
# the same file by farm-bench (pairs of runs, median of the ratios).
#
#   bench/msgshow/run.sh [build-dir]     (default: build-bench)
#
# Goal: msgshow within 5 times cat. Everything happens in a scratch
# directory that is removed at the end.
set -euo pipefail

build=${1:-build-bench}
msgshow=$(realpath "$build/bin/msgshow")
runs=${RUNS:-9}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# ~DD turns paging off; every other line is 80 columns of plain text or
# less, so the screen scrolls once a line.
awk -v target=$((100 * 1024 * 1024)) 'BEGIN {
  printf "~DD\r\n"; size = 0; n = 0
  while (size < target) {
    n++
    line = sprintf("Line %d: the quick brown fox jumps over the lazy dog, and then some more text.", n)
    printf "%s\r\n", line
    size += length(line) + 2
  }
}' > big.msg
cat big.msg > /dev/null  # in the page cache before the first run

SYSOPKIT_CONSOLE=headless SYSOPKIT_KEYS= farm-bench -n "$runs" --vs "sh -c 'cat big.msg >/dev/null'" -- "$msgshow" big.msg
