#!/usr/bin/env bash
# Builds the comparison page benchmark (its CMake target), then runs it on
# the offscreen platform: two results of a synthetic 1,000,000-file tree,
# compared, drilled, sorted and Back. Arguments: files, big-folder entries
# (5400122 for the size of the large benchmark tree). BUILD_DIR chooses
# the build folder (default build-bench-folders).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$top/build-bench-folders}
files=${1:-1000000}
big=${2:-100000}

cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVANTORY_BENCHMARKS=ON >/dev/null
cmake --build "$build_dir" --target compare_page >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build_dir/compare_page" "$files" "$big"
