#!/usr/bin/env bash
# Builds the refresh benchmark (a Release build of its own) and runs it on a
# folder: the argument, else a tree of FILES files (default 1,000,000) that
# gen_tree.py makes under a temporary folder. RUNS (default 5) per figure.
# BUILD_DIR chooses the build folder (default build-bench-refresh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$top/build-bench-refresh}
cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVANTORY_BENCHMARKS=ON >/dev/null
cmake --build "$build_dir" --target folder_refresh >/dev/null
folder=${1:-}
if [ -z "$folder" ]; then
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    folder=$scratch/home
    python3 "$top/../shared/bench/gen_tree.py" --files "${FILES:-1000000}" --no-data "$folder" >/dev/null
fi
"$build_dir/folder_refresh" "$folder" "${RUNS:-5}"
