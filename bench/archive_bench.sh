#!/usr/bin/env bash
# Builds the engine and the archive benchmark, then runs it on a folder
# (default: the 1,000,000-file tree of gen_tree.py under /work/bench-data).
# BUILD_DIR chooses the engine's build folder (default build-bench).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$top/build-bench}
folder=${1:-/work/bench-data/home1m}
archive=${2:-${TMPDIR:-/tmp}/vantory-archive-bench.archive}

cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTORY_BUILD_GUI=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build_dir" --target vantory_engine >/dev/null
g++ -std=c++20 -O2 -DNDEBUG -I"$top" -I"$build_dir/generated" "$top/bench/archive_bench.cpp" \
  "$build_dir/libvantory_engine.a" -pthread -o "$build_dir/archive_bench"
"$build_dir/archive_bench" "$folder" "$archive" "${REPETITIONS:-5}"
rm -f "$archive"
