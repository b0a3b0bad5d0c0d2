#!/usr/bin/env bash
# Builds the search benchmark (a Release build of its own) and runs it on
# the 5,400,122-entry synthetic tree. Arguments go to tree_search: ENTRIES RUNS THREADS.
# BUILD_DIR chooses the build folder (default build-bench-search).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$top/build-bench-search}
cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVANTORY_BENCHMARKS=ON >/dev/null
cmake --build "$build_dir" --target tree_search >/dev/null
"$build_dir/tree_search" "$@"
