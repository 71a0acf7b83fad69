#!/usr/bin/env bash
# Installs the build into a fresh temporary prefix and checks it. "files":
# the tree holds every program, a compressed manual page for each and the
# board files' page, and no page without its program. "run": each installed program
# answers --help and --version from there and writes nothing.
# Usage: install_test.sh files|run BUILD_DIR VERSION "PROGRAM ..."
set -euo pipefail
mode=$1 build=$2 version=$3 programs=$4
root=$(mktemp -d "${TMPDIR:-/tmp}/sysopkit-install.XXXXXX")
trap 'rm -rf "$root"' EXIT
prefix=$root/prefix work=$root/work
mkdir "$work"

cmake --install "$build" --prefix "$prefix" >/dev/null
fail=0
problem() { echo "$*"; fail=1; }

if [ "$mode" = files ]; then
  for p in $programs; do
    [ -x "$prefix/bin/$p" ] || problem "missing: bin/$p"
  done
  [ -f "$prefix/share/man/man5/sysopkit.5.gz" ] || problem "missing: share/man/man5/sysopkit.5.gz"
  [ -f "$prefix/share/doc/sysopkit/README.md" ] || problem "missing: share/doc/sysopkit/README.md"
  for exe in "$prefix"/bin/*; do
    p=${exe##*/}
    [ -f "$prefix/share/man/man1/$p.1.gz" ] || problem "bin/$p has no manual page"
  done
  for page in "$prefix"/share/man/man1/*.1.gz; do
    p=${page##*/}
    [ -x "$prefix/bin/${p%.1.gz}" ] || problem "man1/$p documents no installed program"
  done
  exit $fail
fi

for exe in "$prefix"/bin/*; do
  p=${exe##*/}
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
exit $fail
