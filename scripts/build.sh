#!/usr/bin/env bash
# Configures and builds into build/ (kept at a stable path so ccache hits across runs).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_TYPE="${ZORV_BUILD_TYPE:-RelWithDebInfo}"
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE"
fi
cmake --build build --parallel "$(nproc)" "$@"
