#!/usr/bin/env bash
# Builds and runs the full-screen animation benchmark under Xvfb (1600 x 1000),
# with no window manager or, with WM=openbox, under openbox, which honours the
# full-screen state. Arguments: the number of rows (default 1,000,000), and
# optionally --shots DIR to photograph the screen. BUILD_DIR chooses the build
# folder (default build-bench-fullscreen; it is configured for a release
# build without tests); BENCH_BIN runs an executable built already instead.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$top/build-bench-fullscreen}
bench=${BENCH_BIN:-$build_dir/vantory_bench_fullscreen_animation}

if [ -z "${BENCH_BIN:-}" ]; then
  cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build_dir" --target vantory_bench_fullscreen_animation >/dev/null
fi
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  set -e
  wm="$1"; shift
  if [ -n "$wm" ]; then
    "$wm" >/dev/null 2>&1 &
    wm_pid=$!
    trap "kill $wm_pid 2>/dev/null || true" EXIT
    sleep 1
  fi
  "$@"
' _ "${WM:-}" "$bench" "${@:-1000000}"
