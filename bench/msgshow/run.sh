#!/usr/bin/env bash
# MSGSHOW's throughput without a terminal: a 100 MB display file shown on the
# headless console, timed as whole processes beside `cat FILE` with its
# output on /dev/null. Both are started directly (no shell in between: a
# shell's start costs more than cat's whole read of a cached file), in
# turn, pair after pair; the medians and the median of the pairs' ratios
# are printed.
#
#   bench/msgshow/run.sh [build-dir]     (default: build-bench)
#   BEFORE=/path/to/older/msgshow bench/msgshow/run.sh   (a third column)
#
# The file: lines of 10 to 79 random bytes from 32 to 255, without the
# colour and macro leaders (` | ~), each ended by a line feed alone, so no
# line is counted for paging and the screen scrolls through it all.
# Goal: msgshow within 5 times cat. Everything happens in a scratch
# directory that is removed at the end.
set -euo pipefail

build=${1:-build-bench}
msgshow=$(realpath "$build/bin/msgshow")
here=$(dirname "$(realpath "$0")")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 "$here/sidebyside.py" make big.msg
cat big.msg > /dev/null  # in the page cache before the first run
python3 "$here/sidebyside.py" time big.msg "$msgshow" ${BEFORE:+"$BEFORE"}
