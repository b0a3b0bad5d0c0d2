#!/usr/bin/env bash
# Builds the drive section's screenshot program and photographs it under Xvfb:
# this machine's volumes, and the fixture volumes by fullness and by name.
# Screenshots go to $SHOTS (default /work/shots), never into the repository.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD:-$root/build-drive-shots}"
shots="${SHOTS:-/work/shots}"
mkdir -p "$shots"

cmake -S "$root/tests/drive-shots" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target vantory-drive-shots

program="$build/vantory-drive-shots"
shoot() {
  local name="$1"; shift
  xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
    "$@" --quit-after 5000 &
    pid=$!
    sleep 3
    import -window root "'"$shots/$name"'"
    wait $pid
  ' _ env QT_QPA_PLATFORM=xcb "$program" "$@"
  echo "$shots/$name"
}

shoot drives-this-machine.png
shoot drives-fixtures.png --fixtures
shoot drives-fixtures-by-name.png --fixtures --sort-by-name
