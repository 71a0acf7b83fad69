#!/usr/bin/env bash
# sysopkit users --json over 1,000,000 users (694 MB) beside iconv turning
# the same users.dat from code page 437 into UTF-8, both to /dev/null; and
# the peak memory for 1,000,000 users beside that for 1,000.
# Usage: bench/cli/run.sh [BUILD_DIR] (default build-bench); needs about
# 700 MB in TMPDIR.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build-bench}
sysopkit=$build/bin/sysopkit
work=$(mktemp -d "${TMPDIR:-/tmp}/sysopkit-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/big" "$work/small"
python3 "$here/make_users.py" "$work/big/users.dat" 1000000
python3 "$here/make_users.py" "$work/small/users.dat" 1000
# Times and peak memory of whole processes, output thrown away.
measure() {
  /usr/bin/time -f "%e s %M KiB" "$@" >/dev/null
}
for round in 1 2 3; do
  echo "round $round"
  echo -n "  iconv -f CP437 -t UTF-8 (1,000,000 users): "
  measure iconv -f CP437 -t UTF-8 "$work/big/users.dat" 2>&1 >/dev/null | tail -1
  echo -n "  sysopkit users --json (1,000,000 users):   "
  (cd "$work/big" && measure "$sysopkit" users --json 2>&1 >/dev/null | tail -1)
  echo -n "  sysopkit users --json (1,000 users):       "
  (cd "$work/small" && measure "$sysopkit" users --json 2>&1 >/dev/null | tail -1)
done
