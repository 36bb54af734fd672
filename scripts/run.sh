#!/bin/sh
# Installs what is missing, builds, and starts the desktop program on the
# bundled sample document with a simulated device on a pseudo-terminal (see
# scripts/demo.sh). Without a display the document, its text report and a
# short poll of the simulated device are shown in the terminal instead.
set -eu
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
./build/bin/nltconfig-cli convert samples/sample.nlt build/sample-report.txt
echo "Text report of the sample written to build/sample-report.txt"
exec ./scripts/demo.sh
