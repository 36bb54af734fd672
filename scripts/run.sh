#!/bin/sh
# Installs what is missing, builds the two programs, and starts the desktop
# program on the bundled sample document with a simulated device on a
# pseudo-terminal (see scripts/demo.sh). Without a display the document, its
# text report and a short poll of the simulated device are shown in the
# terminal instead (run.sh --bus: two devices on that line, see demo.sh). The
# test command later builds the rest in the same build/.
set -eu
cd "$(dirname "$0")/.."
./scripts/deps.sh
./scripts/configure.sh
cmake --build build -j "$(nproc)" --target nltconfig nltconfig-cli
./build/bin/nltconfig-cli convert samples/sample.nlt build/sample-report.txt
echo "Text report of the sample written to build/sample-report.txt"
exec ./scripts/demo.sh "$@"
