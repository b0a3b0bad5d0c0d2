#!/usr/bin/env bash
# Pruned results: writes the result of a synthetic 10^8-entry file server
# pruned at 1 MB straight to an archive (no files on disk) and loads it in a
# fresh process; then scans the 5,400,122-entry tree of gen_tree.py
# (--files 5000000; default /work/bench-data/home5m, made when missing) and
# loads its result unpruned and pruned at 1 MB. Each load prints its time,
# peak resident memory and file size (goal for 10^8 entries: at most 10 s and
# 3 GB). With PEERS=1 (the default) gdu -f reads the same unpruned tree as
# ncdu's export, for the ratios. BUILD_DIR: the Release build folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$top/build-bench}
tree=${1:-/work/bench-data/home5m}
work=$(mktemp -d "${TMPDIR:-/tmp}/vantory-pruned-XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTORY_BUILD_GUI=OFF -DBUILD_TESTING=OFF \
  -DVANTORY_BENCHMARKS=ON >/dev/null
cmake --build "$build_dir" --target pruned_result vantory-scan >/dev/null
bench=$build_dir/pruned_result

echo "== 10^8 entries, pruned below 1 MB"
"$bench" generate "$work/server.archive" "${ENTRIES:-100000000}" 1000000
"$bench" load "$work/server.archive"
rm -f "$work/server.archive"

if [ ! -d "$tree" ]; then
  echo "making $tree (gen_tree.py --files 5000000 --no-data)"
  python3 "$top/../shared/bench/gen_tree.py" --files 5000000 --no-data "$tree" >/dev/null
fi
echo "== $tree, not pruned"
"$bench" scan "$tree" "$work/whole.archive"
whole=$("$bench" load "$work/whole.archive")
echo "$whole"
echo "== $tree, pruned below 1 MB"
"$bench" scan "$tree" "$work/pruned.archive" 1000000
"$bench" load "$work/pruned.archive"

if [ "${PEERS:-1}" = 1 ] && command -v gdu >/dev/null && [ -x /usr/bin/time ]; then
  "$build_dir/vantory-scan" --read "$work/whole.archive" --export-ncdu "$work/whole.json" >/dev/null
  peer=$( { /usr/bin/time -f "%e %M" gdu -n -p -s -f "$work/whole.json" >/dev/null; } 2>&1 | tail -1)
  import=$( { /usr/bin/time -f "%e %M" "$build_dir/vantory-scan" --import-ncdu "$work/whole.json" --top 1 >/dev/null; } 2>&1 | tail -1)
  ours_s=$(echo "$whole" | sed -E 's/^load: ([0-9.]+) s.*/\1/')
  ours_mb=$(echo "$whole" | sed -E 's/.*resident ([0-9]+) MB.*/\1/')
  awk -v p="$peer" -v i="$import" -v s="$ours_s" -v m="$ours_mb" 'BEGIN {
    split(p, f, " ")
    printf "peer: gdu -f of the same tree as ncdu export %.2f s, resident %.0f MB\n", f[1], f[2] / 1024
    printf "ratios (unpruned load): time %.3f x gdu, memory %.3f x gdu\n", s / f[1], m / (f[2] / 1024)
    split(i, g, " ")
    printf "vantory-scan --import-ncdu of that export: %.2f s, resident %.0f MB (%.3f x gdu, %.3f x gdu)\n", g[1], g[2] / 1024, g[1] / f[1], g[2] / f[2]
  }'
fi
