#!/bin/sh
# Configures build/ the one way the run, test and package commands share (same
# build type, same warning flags), so each reuses what the one before compiled.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNLT_WERROR=ON "$@" >/dev/null
