#!/usr/bin/env bash
# Builds the controls gallery and photographs it under Xvfb at 1x and at 2x
# (QT_SCALE_FACTOR=2, where Qt takes the @2x images by itself).
# Screenshots go to $SHOTS (default /work/shots), never into the repository.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD:-$root/build-gallery}"
shots="${SHOTS:-/work/shots}"
mkdir -p "$shots"

cmake -S "$root/tests/gallery" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target vantory-controls-gallery

gallery="$build/vantory-controls-gallery"
shoot() {
  local name="$1" screen="$2"; shift 2
  xvfb-run -a -s "-screen 0 ${screen}x24" bash -c '
    "$@" --quit-after 4000 &
    pid=$!
    sleep 2
    import -window root "'"$shots/$name"'"
    wait $pid
  ' _ env "$@" "$gallery"
  echo "$shots/$name"
}

shoot controls-gallery.png 1600x1000 QT_QPA_PLATFORM=xcb
# Twice the screen, so that the doubled window fits.
shoot controls-gallery-2x.png 3200x2000 QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2
