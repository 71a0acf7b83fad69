#!/usr/bin/env bash
# Installs the build into a fresh temporary prefix and checks the tree: each
# program in bin answering --help and --version from there, a manual page for
# every program and the board files' page, and every page for a program.
# Usage: install_test.sh BUILD_DIR VERSION "PROGRAM ..."
set -euo pipefail
build=$1 version=$2 programs=$3
root=$(mktemp -d "${TMPDIR:-/tmp}/sysopkit-install.XXXXXX")
trap 'rm -rf "$root"' EXIT
prefix=$root/prefix work=$root/work
mkdir "$work"

cmake --install "$build" --prefix "$prefix" >/dev/null
fail=0
problem() { echo "$*"; fail=1; }

for p in $programs; do
  [ -x "$prefix/bin/$p" ] || problem "missing: bin/$p"
done
[ -f "$prefix/share/man/man5/sysopkit.5" ] || problem "missing: share/man/man5/sysopkit.5"
[ -f "$prefix/share/doc/sysopkit/README.md" ] || problem "missing: share/doc/sysopkit/README.md"

for exe in "$prefix"/bin/*; do
  p=${exe##*/}
  [ -f "$prefix/share/man/man1/$p.1" ] || problem "bin/$p has no manual page"
  # From an empty directory with no terminal: asking must leave it empty.
  if ! out=$(cd "$work" && "$exe" --version </dev/null 2>"$root/err"); then
    problem "$p --version failed"
  fi
  [ "$out" = "$p (sysopkit) $version" ] || problem "$p --version printed: $out"
  if ! (cd "$work" && "$exe" --help </dev/null >"$root/help" 2>>"$root/err"); then
    problem "$p --help failed"
  fi
  head -n 1 "$root/help" | grep -q "^Usage: $p" || problem "$p --help printed: $(head -n 1 "$root/help")"
  [ ! -s "$root/err" ] || problem "$p wrote to standard error: $(cat "$root/err")"
  [ -z "$(ls -A "$work")" ] || problem "$p --help or --version wrote files: $(ls -A "$work")"
done

for page in "$prefix"/share/man/man1/*.1; do
  p=${page##*/}
  [ -x "$prefix/bin/${p%.1}" ] || problem "man1/$p documents no installed program"
done

exit $fail
