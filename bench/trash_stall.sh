#!/usr/bin/env bash
# Builds the trash benchmark (its CMake target), then runs it: a folder of
# 100,000 files beside 200,000 more, scanned in the real folder-scan section
# on the offscreen platform, moved to the trash and put back, with the
# longest main-thread stall of each. Arguments: files in the big folder,
# files elsewhere. BUILD_DIR chooses the build folder (default build-bench-trash).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$top/build-bench-trash}
cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVANTORY_BENCHMARKS=ON >/dev/null
cmake --build "$build_dir" --target trash_stall >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build_dir/trash_stall" "${1:-100000}" "${2:-200000}"
