#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the tests. Network-mode tests run when
# ZORV_TEST_FB_HOST/_DIR/_PASSWORD name a Firebird server (scripts/start-fbserver.sh starts
# one); without them they are skipped, each saying why.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
cd build
ctest --output-on-failure --parallel "$(nproc)" "$@"
