#!/usr/bin/env bash
# Builds the platform library and the table scroll benchmark, then runs it
# (argument: the number of rows, default 1,000,000). BUILD_DIR chooses the
# build folder (default build-bench-table).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$top/build-bench-table}

cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build_dir" --target vantory_platform >/dev/null
qt_modules="Qt6Widgets Qt6Gui Qt6Core Qt6UiTools Qt6DBus Qt6Svg"
g++ -std=c++20 -O2 -DNDEBUG -fPIC -I"$top" -I"$build_dir/generated" $(pkg-config --cflags $qt_modules) \
  "$top/bench/table_scroll.cpp" "$build_dir/libvantory_platform.a" "$build_dir/libvantory_engine.a" \
  $(pkg-config --libs $qt_modules) -pthread -o "$build_dir/table_scroll"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build_dir/table_scroll" "${1:-1000000}"
