#!/usr/bin/env bash
# Builds the map benchmark (its CMake target) in a Release build and runs it
# on the offscreen platform. Arguments go to the program: --tree DIR (a tree
# to scan, e.g. one made by gen_tree.py --files 5000000; may be given twice),
# --synthetic FILES (the tree made in memory, default 5,000,000 files; a
# 1,000,000-file one is always measured too), --runs N. BUILD_DIR chooses the
# build folder (default build-bench-map).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$top/build-bench-map}

cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVANTORY_BENCHMARKS=ON >/dev/null
cmake --build "$build_dir" --target treemap_bench >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build_dir/treemap_bench" "$@"
