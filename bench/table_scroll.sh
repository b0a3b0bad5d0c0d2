#!/usr/bin/env bash
# Builds the table scroll benchmark (its CMake target), then runs it
# (argument: the number of rows, default 1,000,000). BUILD_DIR chooses the
# build folder (default build-bench-table).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$top/build-bench-table}

cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVANTORY_BENCHMARKS=ON >/dev/null
cmake --build "$build_dir" --target table_scroll >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build_dir/table_scroll" "${1:-1000000}"
