#!/usr/bin/env bash
# Builds the archive benchmark (its CMake target), then runs it on a folder
# (default: the 1,000,000-file tree of gen_tree.py under /work/bench-data).
# With PEERS=1 (the default) it also exports the same folder with ncdu and
# gdu and prints our file size and read time as ratios of theirs.
# BUILD_DIR chooses the engine's build folder (default build-bench).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$top/build-bench}
folder=${1:-/work/bench-data/home1m}
archive=${2:-${TMPDIR:-/tmp}/vantory-archive-bench.archive}

cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTORY_BUILD_GUI=OFF -DBUILD_TESTING=OFF \
  -DVANTORY_BENCHMARKS=ON >/dev/null
cmake --build "$build_dir" --target archive_bench >/dev/null
out=$("$build_dir/archive_bench" "$folder" "$archive" "${REPETITIONS:-5}")
echo "$out"
rm -f "$archive"

if [ "${PEERS:-1}" = 1 ] && command -v ncdu >/dev/null && command -v gdu >/dev/null; then
  nodes=$(echo "$out" | awk '/^tree:/ {print $2}')
  ours=$(echo "$out" | awk '/^archive:/ {print $2}')
  ours_read=$(echo "$out" | awk '/^read:/ {print $3}')
  peers=$(mktemp -d "${TMPDIR:-/tmp}/vantory-peers-XXXXXX")
  ncdu -0 -o "$peers/ncdu.json" "$folder"
  gdu -n -o "$peers/gdu.json" "$folder" >/dev/null
  start=$(date +%s.%N)
  gdu -n -f "$peers/gdu.json" >/dev/null
  gdu_read=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
  ncdu_bytes=$(stat -c %s "$peers/ncdu.json")
  gdu_bytes=$(stat -c %s "$peers/gdu.json")
  awk -v n="$nodes" -v o="$ours" -v nb="$ncdu_bytes" -v gb="$gdu_bytes" -v r="$ours_read" -v gr="$gdu_read" 'BEGIN {
    printf "peers: ncdu export %.1f bytes/node, gdu export %.1f bytes/node, gdu -f read %.2f s\n", nb / n, gb / n, gr
    printf "ratios: size %.2f x ncdu, %.2f x gdu; read %.3f x gdu\n", o / nb, o / gb, r / gr
  }'
  rm -rf "$peers"
fi
