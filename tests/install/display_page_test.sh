#!/usr/bin/env bash
# The page of display-file codes shows what the programs do: each row of
# its table of formatting examples is rendered by msgrender with the
# built-in sample values and must come out as the page says.
# Usage: display_page_test.sh PAGE MSGRENDER
set -euo pipefail
page=$1 render=$2
dir=$(mktemp -d "${TMPDIR:-/tmp}/sysopkit-display.XXXXXX")
trap 'rm -rf "$dir"' EXIT

fail=0 count=0
while IFS= read -r row; do
  codes=${row#.It Li } codes=${codes%% Ta Ql *}
  shown=${row#* Ta Ql } shown=${shown#\"} shown=${shown%\"}
  # A closing bracket after the codes keeps the trailing blanks in sight.
  printf '%s]' "$codes" >"$dir/example.msg"
  got=$(cd "$dir" && env -u TG -u TELEGARD -u BBS "$render" --format=utf8 example.msg |
    sed 's/\x1b\[[0-9;]*m//g')
  [ "$got" = "$shown]" ] || { echo "$codes shows '$got'; the page says '$shown'"; fail=1; }
  count=$((count + 1))
done < <(sed -n '/^\.It Em Codes Ta Em Shown$/,/^\.El$/p' "$page" | grep '^\.It Li ')
[ "$count" -gt 0 ] || { echo "no examples in $page"; exit 1; }
exit $fail
