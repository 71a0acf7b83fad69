#!/usr/bin/env bash
# Lints one built manual page: mandoc reports nothing at any level, every
# cross reference names a page of the same tree, and the page has an EXIT
# STATUS section with a table when it is a program's. Cross references are checked here because
# mandoc only knows the pages already installed on this machine.
# Usage: lint_manual.sh PAGE (inside a tree of manN folders)
set -euo pipefail
page=$1
command -v mandoc >/dev/null || { echo "mandoc is not installed"; exit 77; }
tree=$(dirname "$(dirname "$page")")
fail=0

messages=$(mandoc -Tlint -W style "$page" 2>&1 | grep -v 'STYLE: referenced manual not found' || true)
[ -z "$messages" ] || { echo "$messages"; fail=1; }

while read -r _ name section _; do
  section=${section%%[!0-9]*}
  [ -f "$tree/man$section/$name.$section" ] || { echo "dangling reference: $name($section)"; fail=1; }
done < <(grep '^\.Xr ' "$page")

# A program's page has a table of exit codes and points to the page of the
# display-file codes.
case $page in
  */man1/*)
    awk '/^\.Sh EXIT STATUS/ { in_exit = 1; next } /^\.Sh / { in_exit = 0 }
         in_exit && /^\.Bl -column/ { found = 1 } END { exit !found }' "$page" ||
      { echo "no EXIT STATUS table"; fail=1; }
    grep -q '^\.Xr sysopkit-display 5' "$page" || { echo "no reference to sysopkit-display(5)"; fail=1; }
    ;;
esac
exit $fail
