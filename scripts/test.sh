#!/bin/sh
# Builds everything and runs every test: the full build (warnings as errors, in
# the build/ the run command made), then the core, simulator and CLI tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer. Before building
# it checks that everything the configured build found on this machine comes
# from a package scripts/deps.sh installs.
set -eu
cd "$(dirname "$0")/.."
./scripts/deps.sh
JOBS=$(nproc)

./scripts/configure.sh
./scripts/check-deps.sh build
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNLT_WERROR=ON \
  -DNLT_CORE_ONLY=ON -DNLT_BUILD_BENCH=OFF -DNLT_SANITIZE=address,undefined
cmake --build build-asan -j "$JOBS"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$JOBS" -L 'core|sim|cli'
