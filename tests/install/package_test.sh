#!/usr/bin/env bash
# Builds the Debian package with CPack into a temporary directory and checks
# it. "contents": dpkg-deb accepts it; it holds every program with its
# compressed manual page, named in the description, the board files' page,
# the copyright file and the changelog; its fields name a real maintainer
# and recommend libansilove.
# "lintian": Debian's checker finds no error and no warning in it (tags that
# do not apply are overridden, with reasons, in cmake/debian/).
# Usage: package_test.sh contents|lintian BUILD_DIR VERSION "PROGRAM ..."
set -euo pipefail
mode=$1 build=$2 version=$3 programs=$4
command -v dpkg-deb >/dev/null || { echo "dpkg-deb is not installed"; exit 77; }
if [ "$mode" = lintian ]; then
  command -v lintian >/dev/null || { echo "lintian is not installed"; exit 77; }
fi
out=$(mktemp -d "${TMPDIR:-/tmp}/sysopkit-package.XXXXXX")
trap 'rm -rf "$out"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; exit 1; }
debs=("$out"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "no single .deb in: $(ls "$out")"; exit 1; }
deb=${debs[0]}

if [ "$mode" = lintian ]; then
  # Every tag lintian shows by default is an error or a warning; overridden
  # tags are not shown.
  lintian --fail-on error,warning "$deb" 2>"$out/lintian.err" >"$out/lintian" ||
    { cat "$out/lintian" "$out/lintian.err"; exit 1; }
  [ ! -s "$out/lintian" ] || { cat "$out/lintian"; exit 1; }
  exit 0
fi

fail=0
problem() { echo "$*"; fail=1; }
field() { dpkg-deb --field "$deb" "$1"; }
dpkg-deb --info "$deb" >/dev/null || problem "dpkg-deb --info refused the package"
[ "$(field Package)" = sysopkit ] || problem "package name: $(field Package)"
[ "$(field Version)" = "$version" ] || problem "version: $(field Version)"
[[ "$(field Recommends)" == *libansilove1* ]] || problem "Recommends: $(field Recommends)"
[[ "$(field Maintainer)" =~ ^[^@]+\ \<[^@]+@[^@]+\.[^@]+\>$ ]] ||
  problem "Maintainer: $(field Maintainer)"
[[ "$(field Maintainer)" != *localhost* ]] || problem "Maintainer on localhost: $(field Maintainer)"
dpkg-deb --contents "$deb" | awk '{print $NF}' >"$out/contents" || problem "dpkg-deb --contents failed"
for p in $programs; do
  grep -qx "./usr/bin/$p" "$out/contents" || problem "missing: /usr/bin/$p"
done
# Every program in the package has its page and is named in the package's
# description; every page is compressed.
description=$(field Description)
while read -r exe; do
  p=${exe##*/}
  grep -qx "./usr/share/man/man1/$p.1.gz" "$out/contents" || problem "no manual page: $p"
  [[ "$description" =~ (^|[^[:alnum:]-])$p([^[:alnum:]-]|$) ]] ||
    problem "the description does not name $p"
done < <(grep '^\./usr/bin/.' "$out/contents")
grep -q '^\./usr/share/man/.*/.*\.[1-9]$' "$out/contents" && problem "uncompressed manual pages"
for f in man/man5/sysopkit.5.gz doc/sysopkit/copyright doc/sysopkit/changelog.gz; do
  grep -qx "./usr/share/$f" "$out/contents" || problem "missing: /usr/share/$f"
done
# The changelog's newest entry is this version's.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/sysopkit/changelog.gz | gzip -dc |
  head -n 1 | grep -q "^sysopkit ($version) " || problem "changelog: no entry for $version at its top"
exit $fail
