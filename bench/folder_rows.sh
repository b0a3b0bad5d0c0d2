#!/usr/bin/env bash
# Builds the folder-scan section benchmark (its CMake target), then runs
# it: rows of a synthetic 1,000,000-file tree and its 100,000-entry folder,
# and the real section loading, drilling, sorting and scanning a folder on
# the offscreen platform. Arguments: files, big-folder entries, folder to
# scan ("" for none; when not given, a 1,000,000-file tree that gen_tree.py
# makes under a temporary folder, removed at the end). gen_tree.py comes from
# $VANTORY_BENCH_TOOLS, else ../shared/bench beside the repository.
# BUILD_DIR chooses the build folder (default build-bench-folders).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$top/build-bench-folders}
files=${1:-1000000}
big=${2:-100000}
tools=${VANTORY_BENCH_TOOLS:-$top/../shared/bench}
if [ $# -ge 3 ]; then
  folder=$3
else
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/vantory-folder-rows-XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  folder=$scratch/home
  python3 "$tools/gen_tree.py" --files 1000000 --no-data "$folder" >/dev/null
fi

cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVANTORY_BENCHMARKS=ON >/dev/null
cmake --build "$build_dir" --target folder_rows >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build_dir/folder_rows" "$files" "$big" "$folder"
