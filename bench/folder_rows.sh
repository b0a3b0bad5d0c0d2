#!/usr/bin/env bash
# Builds the folder libraries and the folder-scan section benchmark, then runs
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

cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build_dir" --target vantory_app >/dev/null
qt_modules="Qt6Widgets Qt6Gui Qt6Core Qt6UiTools Qt6DBus Qt6Svg Qt6Test"
libs=""
for lib in app folders drives history quicklook controls platform engine; do
  libs="$libs $build_dir/libvantory_$lib.a"
done
# The interface files and images live in an object library of their own,
# which a static link must name.
resources=$(find "$build_dir/CMakeFiles" -path '*vantory_platform_resources*' -name 'qrc_*.o' | head -n 1)
g++ -std=c++20 -O2 -DNDEBUG -fPIC -I"$top" -I"$build_dir/generated" $(pkg-config --cflags $qt_modules) \
  "$top/bench/folder_rows.cpp" "$resources" $libs $(pkg-config --libs $qt_modules) -pthread -o "$build_dir/folder_rows"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build_dir/folder_rows" "$files" "$big" "$folder"
