#!/usr/bin/env bash
# Builds and runs the drive-list rescan benchmark: a synthetic mount table of
# 1,000 lines (argument 1), read and installed 20 times (argument 2), with the
# main thread's longest stall and df over the same folders as the peer.
# BUILD_DIR chooses the build folder (default build-bench-drives).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$top/build-bench-drives}
cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build_dir" --target vantory_bench_drive_rescan >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build_dir/vantory_bench_drive_rescan" "${1:-1000}" "${2:-20}"
