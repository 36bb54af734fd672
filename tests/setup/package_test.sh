#!/bin/sh
# The Debian package made from the build: its name, the checks of
# scripts/check-package.sh (contents, desktop file, --version, lintian), a
# Depends computed from the linked libraries; and a package missing a man page
# is refused with the file named.
set -eu
build=$1 src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; fail "cpack"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$tmp/nltconfig_${version}_amd64.deb"
[ -f "$deb" ] || { ls "$tmp"; fail "no $deb"; }

"$src/scripts/check-package.sh" "$deb" || fail "check-package.sh refused the package"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libqt6core6 libqt6widgets6 libqt6charts6; do
  echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -Fxq "$lib" || fail "Depends lacks $lib: $depends"
done

dpkg-deb -R "$deb" "$tmp/tree"
rm "$tmp/tree/usr/share/man/man1/nltconfig-cli.1.gz"
dpkg-deb -b "$tmp/tree" "$tmp/broken.deb" >/dev/null
status=0
"$src/scripts/check-package.sh" "$tmp/broken.deb" >"$tmp/out" 2>&1 || status=$?
cat "$tmp/out"
[ "$status" -eq 1 ] || fail "a package without the CLI's man page passed"
grep -q 'lacks /usr/share/man/man1/nltconfig-cli.1.gz' "$tmp/out" || fail "the missing man page is not named"
echo "package: all checks passed"
