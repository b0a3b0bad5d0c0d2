#!/usr/bin/env bash
# Builds the folder-scan section benchmark (its CMake target), then runs
# it: rows of a synthetic 1,000,000-file tree and its 100,000-entry folder,
# and the real section loading, drilling, sorting and (given a folder, by
# default the 1,000,000-file tree of gen_tree.py) scanning on the offscreen
# platform. Arguments: files, big-folder entries, folder to scan ("" for none).
# BUILD_DIR chooses the build folder (default build-bench-folders).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$top/build-bench-folders}
files=${1:-1000000}
big=${2:-100000}
folder=${3-/work/bench-data/home1m}

cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVANTORY_BENCHMARKS=ON >/dev/null
cmake --build "$build_dir" --target folder_rows >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build_dir/folder_rows" "$files" "$big" "$folder"
