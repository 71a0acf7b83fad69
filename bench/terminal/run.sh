#!/usr/bin/env bash
# Terminal benchmark: MSGSHOW showing a large display file (lines ended by
# LF alone, so it never pauses) in an 80x25 tmux pane, against iconv of the
# same file into the same kind of pane; the same file on the headless
# console against iconv to /dev/null; MSGSHOW's peak memory for a 1 MB and
# a 100 MB file.
#
#   bench/terminal/run.sh [build-dir]     (default: build-bench)
#   BEFORE=/path/to/old/msgshow bench/terminal/run.sh [build-dir]
#
# With BEFORE, the pane runs of the two binaries alternate (old, new, old,
# new, ...) on the same file and both are reported, with the ratio.
#
# Needs tmux, iconv and GNU time (/usr/bin/time). Everything happens in a
# scratch directory that is removed at the end.
set -euo pipefail

build=${1:-build-bench}
msgshow=$(realpath "$build/bin/msgshow")
runs=${RUNS:-3}

work=$(mktemp -d)
sock="sysopkit-bench-$$"
export TMUX_TMPDIR="$work" LC_ALL=C.UTF-8
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
printf 'set -g status off\nset -g history-limit 2000\n' > tmux.conf

# A display file of at least $1 MiB: coloured lines of text with some
# box-drawing and accented bytes, LF line ends.
make_file() {
  awk -v target=$(($1 * 1024 * 1024)) 'BEGIN {
    hex = "0123456789ABCDEF"; size = 0; n = 0
    while (size < target) {
      n++
      line = sprintf("`0%sLine %d: the quick brown fox jumps over the lazy dog \260\261\262\333 \202t\202 %d", substr(hex, n % 15 + 2, 1), n, n * 7)
      print line
      size += length(line) + 1
    }
  }' > "$2"
}

# Runs a command line in a fresh 80x25 pane; prints its wall time in us.
in_pane() {
  rm -f ms
  cat > run.sh <<SCRIPT
unset SYSOPKIT_CONSOLE SYSOPKIT_KEYS SYSOPKIT_SNAPSHOT
start=\$(date +%s%N)
$1
end=\$(date +%s%N)
echo \$(( (end - start) / 1000 )) > ms.tmp && mv ms.tmp ms
exec sleep 600
SCRIPT
  tmux -L "$sock" -f tmux.conf new-session -d -s b -x 80 -y 25 "sh run.sh"
  while [ ! -e ms ]; do sleep 0.05; done
  tmux -L "$sock" kill-server
  cat ms
}

# Wall time of a command here, in us.
wall() {
  local start end
  start=$(date +%s%N)
  "$@" > /dev/null
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}

# Smallest of $runs timings of "$@".
best() {
  local b="" t
  for _ in $(seq "$runs"); do
    t=$("$@")
    if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
  done
  echo "$b"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }'; }
ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }

make_file 10 big.msg
make_file 1 small.msg
make_file 100 huge.msg
bytes=$(stat -c %s big.msg)

term_msgshow=$(best in_pane "'$msgshow' big")
if [ -n "${BEFORE:-}" ]; then
  before=$(realpath "$BEFORE")
  old_runs=() new_runs=()
  for _ in $(seq "$((runs * 3))"); do
    old_runs+=("$(in_pane "'$before' big")")
    new_runs+=("$(in_pane "'$msgshow' big")")
  done
  median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
  old_median=$(median "${old_runs[@]}")
  new_median=$(median "${new_runs[@]}")
fi
term_iconv=$(best in_pane "iconv -f CP437 -t UTF-8 big.msg")
head_msgshow=$(best wall env SYSOPKIT_CONSOLE=headless "$msgshow" big)
head_iconv=$(best wall iconv -f CP437 -t UTF-8 big.msg)

peak() { /usr/bin/time -f %M -o peak.txt env SYSOPKIT_CONSOLE=headless "$msgshow" "$1" > /dev/null; cat peak.txt; }
peak_small=$(peak small)
peak_huge=$(peak huge)
in_pane "/usr/bin/time -f %M -o peak.small.txt '$msgshow' small" > /dev/null
in_pane "/usr/bin/time -f %M -o peak.huge.txt '$msgshow' huge" > /dev/null

echo "display file: $bytes bytes, LF line ends; best of $runs runs, wall ms"
echo "| run | ms |"
echo "|---|---|"
echo "| msgshow in an 80x25 tmux pane | $(ms "$term_msgshow") |"
if [ -n "${BEFORE:-}" ]; then
  echo "| BEFORE msgshow in the pane, median of $((runs * 3)) alternating runs | $(ms "$old_median") |"
  echo "| msgshow in the pane, median of the same alternating runs | $(ms "$new_median") |"
fi
echo "| iconv -f CP437 -t UTF-8 into an 80x25 tmux pane | $(ms "$term_iconv") |"
echo "| msgshow, headless console | $(ms "$head_msgshow") |"
echo "| iconv -f CP437 -t UTF-8 > /dev/null | $(ms "$head_iconv") |"
echo
if [ -n "${BEFORE:-}" ]; then
  echo "ratio msgshow/BEFORE in the pane: $(ratio "$new_median" "$old_median") (goal: at most 1.05)"
fi
echo "terminal ratio msgshow/iconv: $(ratio "$term_msgshow" "$term_iconv") (goal: at most 0.25)"
echo "headless ratio msgshow/iconv: $(ratio "$head_msgshow" "$head_iconv") (goal: at most 1)"
echo "peak RSS, headless: 1 MB file ${peak_small} KiB, 100 MB file ${peak_huge} KiB"
echo "peak RSS, in tmux:  1 MB file $(cat peak.small.txt) KiB, 100 MB file $(cat peak.huge.txt) KiB"
