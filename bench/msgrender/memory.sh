#!/usr/bin/env bash
# msgrender's peak memory against the size of its input: display files of
# 1 MiB, 10 MiB and 100 MiB (1 GiB with BIG=1) of three kinds (line feeds
# alone, one line with no line end, random bytes), each rendered to every
# text format into a file and to standard output. The memory must stay
# that of the screen, not of the file: each figure beside the 1 MiB one of
# its row, as a ratio (goal: at most 1.1).
#
#   bench/msgrender/memory.sh [build-dir]     (default: build-bench)
#
# Needs GNU time (/usr/bin/time). Everything happens in a scratch directory
# that is removed at the end.
set -euo pipefail

build=${1:-build-bench}
msgrender=$(realpath "$build/bin/msgrender")
sizes=(1 10 100)
[ "${BIG:-0}" = 1 ] && sizes+=(1024)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export SYSOPKIT_CLOCK='2000-01-01 00:00:00' TMPDIR="$work"

make_input() {  # kind, MiB, file
  local bytes=$(($2 * 1024 * 1024))
  case $1 in
    linefeeds) head -c "$bytes" /dev/zero | tr '\0' '\n' > "$3" ;;
    longline) head -c "$bytes" /dev/zero | tr '\0' 'x' > "$3" ;;
    # The end-of-file byte 26 made a blank, so the whole file is shown.
    random) head -c "$bytes" /dev/urandom | tr '\032' ' ' > "$3" ;;
  esac
}

peak_kib() {  # command...
  /usr/bin/time -f %M -o "$work/peak" "$@" > /dev/null 2>&1 || true
  cat "$work/peak"
}

printf '%-10s %-14s' kind output
for s in "${sizes[@]}"; do printf ' %12s' "${s} MiB"; done
printf '   ratios to 1 MiB\n'
for kind in linefeeds longline random; do
  for s in "${sizes[@]}"; do make_input "$kind" "$s" "in$s.msg"; done
  for out in ansi-file utf8-file html-file utf8-stdout; do
    format=${out%-*}
    printf '%-10s %-14s' "$kind" "$out"
    peaks=()
    for s in "${sizes[@]}"; do
      if [ "${out#*-}" = file ]; then
        p=$(peak_kib "$msgrender" --format="$format" -o "out.$format" "in$s.msg")
      else
        p=$(peak_kib "$msgrender" --format="$format" "in$s.msg")
      fi
      peaks+=("$p")
      printf ' %8s KiB' "$p"
    done
    printf '  '
    for p in "${peaks[@]:1}"; do
      awk -v a="$p" -v b="${peaks[0]}" 'BEGIN { printf " %.2f", a / b }'
    done
    printf '\n'
  done
  rm -f in*.msg out.*
done
