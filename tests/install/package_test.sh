#!/usr/bin/env bash
# Builds the Debian package with CPack into a temporary directory and checks
# that dpkg-deb accepts it and that it holds every program and manual page.
# Usage: package_test.sh BUILD_DIR VERSION "PROGRAM ..."
set -euo pipefail
build=$1 version=$2 programs=$3
command -v dpkg-deb >/dev/null || { echo "dpkg-deb is not installed"; exit 77; }
out=$(mktemp -d "${TMPDIR:-/tmp}/sysopkit-package.XXXXXX")
trap 'rm -rf "$out"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; exit 1; }
debs=("$out"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "no single .deb in: $(ls "$out")"; exit 1; }
deb=${debs[0]}

fail=0
problem() { echo "$*"; fail=1; }
dpkg-deb --info "$deb" >"$out/info" || problem "dpkg-deb --info refused the package"
grep -q "^ Package: sysopkit$" "$out/info" || problem "package name: $(grep Package: "$out/info")"
grep -q "^ Version: $version$" "$out/info" || problem "version: $(grep Version: "$out/info")"
dpkg-deb --contents "$deb" | awk '{print $NF}' >"$out/contents" || problem "dpkg-deb --contents failed"
for p in $programs; do
  grep -qx "./usr/bin/$p" "$out/contents" || problem "missing: /usr/bin/$p"
  grep -qx "./usr/share/man/man1/$p.1" "$out/contents" || problem "missing: man1/$p.1"
done
grep -qx "./usr/share/man/man5/sysopkit.5" "$out/contents" || problem "missing: man5/sysopkit.5"
exit $fail
