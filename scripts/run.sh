#!/bin/sh
# Installs what is missing, builds, and shows the bundled sample document.
set -eu
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
./build/bin/nltconfig-cli show samples/sample.nlt
./build/bin/nltconfig-cli convert samples/sample.nlt build/sample-report.txt
echo "Text report written to build/sample-report.txt"
