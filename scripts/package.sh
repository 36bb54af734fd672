#!/bin/sh
# Makes the Debian package out/nltconfig_<version>_amd64.deb from the build/
# that the run and test commands share (building only what the package holds),
# then checks it with scripts/check-package.sh.
set -eu
cd "$(dirname "$0")/.."
./scripts/deps.sh
./scripts/configure.sh
cmake --build build -j "$(nproc)" --target nltconfig nltconfig-cli nltconfig-docs nltconfig-manual
mkdir -p out
rm -rf out/_CPack_Packages out/nltconfig_*.deb
if ! cpack --config build/CPackConfig.cmake -B out >out/cpack.log 2>&1; then
  cat out/cpack.log >&2
  echo "package: cpack failed" >&2
  exit 1
fi
rm -rf out/_CPack_Packages out/cpack.log
exec ./scripts/check-package.sh out/nltconfig_*_amd64.deb
