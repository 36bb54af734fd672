#!/bin/sh
# Installs the Debian 12 packages the build, the tests, the demo and the
# Debian package need, skipping the download when everything is already there.
# `deps.sh --list` prints the list, one package a line.
set -eu
PACKAGES="build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-l10n-tools qt6-translations-l10n libqt6opengl6-dev libgl1-mesa-dev libglu1-mesa-dev
  libxcb1-dev libmodbus-dev socat mbpoll poppler-utils xvfb xauth
  file lintian desktop-file-utils python3-docutils"
if [ "${1:-}" = "--list" ]; then
  # shellcheck disable=SC2086
  printf '%s\n' $PACKAGES
  exit 0
fi
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
