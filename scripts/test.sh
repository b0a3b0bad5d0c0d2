#!/usr/bin/env bash
# Builds Vantory and runs every test. Same variables as build.sh.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/build.sh" "$@"
build_dir=${BUILD_DIR:-$top/build}
cd "$build_dir"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
