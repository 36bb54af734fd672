#!/bin/sh
# Checks a built nltconfig .deb: the files it must hold, its desktop file
# (desktop-file-validate), both programs' --version and the bundled sample as
# installed, and lintian (no errors). Prints the package's figures.
#
# Usage: scripts/check-package.sh PATH/nltconfig_<version>_amd64.deb
set -eu
deb=${1:?usage: check-package.sh PACKAGE.deb}
[ -f "$deb" ] || { echo "check-package: $deb does not exist" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$tmp/contents"
for f in /usr/bin/nltconfig /usr/bin/nltconfig-cli \
  /usr/share/applications/nltconfig.desktop /usr/share/mime/packages/nltconfig.xml \
  /usr/share/icons/hicolor/scalable/apps/nltconfig.svg \
  /usr/share/man/man1/nltconfig.1.gz /usr/share/man/man1/nltconfig-cli.1.gz \
  /usr/share/nltconfig/devices/sample.scf /usr/share/doc/nltconfig/copyright \
  /usr/share/doc/nltconfig/html/ru/index.html /usr/share/doc/nltconfig/html/en/index.html \
  /usr/share/doc/nltconfig/html/ru/images/main-polling.png /usr/share/doc/nltconfig/html/en/images/main-polling.png; do
  if ! grep -qx "$f" "$tmp/contents"; then
    echo "check-package: $deb lacks $f" >&2
    fail=1
  fi
done
[ "$fail" -eq 0 ] || exit 1

dpkg-deb -x "$deb" "$tmp/root"
version=$(dpkg-deb -f "$deb" Version)
desktop-file-validate "$tmp/root/usr/share/applications/nltconfig.desktop" || fail=1
for program in nltconfig nltconfig-cli; do
  said=$(env -u DISPLAY -u WAYLAND_DISPLAY "$tmp/root/usr/bin/$program" --version) || said="(failed)"
  if [ "$said" != "$program $version" ]; then
    echo "check-package: '$program --version' said '$said', not '$program $version'" >&2
    fail=1
  fi
done
if ! "$tmp/root/usr/bin/nltconfig-cli" show "$tmp/root/usr/share/nltconfig/devices/sample.scf" >/dev/null; then
  echo "check-package: nltconfig-cli cannot show the bundled sample" >&2
  fail=1
fi

lintian --fail-on error "$deb" >"$tmp/lintian" 2>&1 || fail=1
echo "Package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
echo "lintian: $(grep -c '^[EW]:' "$tmp/lintian" || true) errors and warnings"
sed 's/^/  /' "$tmp/lintian"
exit "$fail"
