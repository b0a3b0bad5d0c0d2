#!/usr/bin/env bash
# Photographs the main window under Xvfb: at start (drives), after a click on
# each sidebar row, and the preview panel opened from the sidebar with the
# space bar on an image and on a text file (paged with the right arrow).
# Needs xvfb-run, ImageMagick's import and xdotool. Screenshots go to $SHOTS
# (default /work/shots), never into the repository.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD:-$root/build-window-shots}"
shots="${SHOTS:-/work/shots}"
mkdir -p "$shots"

cmake -S "$root/tests/window-shots" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target vantory-window-shots

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/files"
convert -size 640x400 gradient:'#3a6eb4-#f0c040' -gravity center -font DejaVu-Sans -pointsize 48 -fill white \
  -annotate 0 'Vantory' "$home/files/picture.png"
printf 'Vantory preview\n\nThe first lines of a text file are shown as they are.\n%s\n' \
  "$(seq -f 'line %g' 1 40)" > "$home/files/notes.txt"

XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  set -e
  shots="$1"; shift
  "$@" &
  pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  for _ in $(seq 50); do
    window=$(xdotool search --name "^Vantory$" 2>/dev/null | head -n1) && [ -n "$window" ] && break
    sleep 0.2
  done
  sleep 1.5
  eval "$(xdotool getwindowgeometry --shell "$window")"
  shoot() { sleep 0.8; import -window root "$shots/$1"; echo "$shots/$1"; }
  # Sidebar rows: the title strip is 28 high, the rows 40.
  row() { xdotool mousemove $((X + 100)) $((Y + 28 + 20 + 40 * $1)) click 1; }
  shoot window-start.png
  row 1; shoot window-row1-home.png
  row 2; shoot window-row2-scan.png
  row 3; shoot window-row3-history.png
  row 0; shoot window-row0-drives.png
  xdotool key space; sleep 1; shoot window-preview-image.png
  panel=$(xdotool search --name "Preview|picture|notes" 2>/dev/null | head -n1 || true)
  [ -n "$panel" ] && xdotool windowfocus --sync "$panel" 2>/dev/null || true
  xdotool key Right; sleep 1; shoot window-preview-text.png
' _ "$shots" "$build/vantory-window-shots" "$home/files/picture.png" "$home/files/notes.txt"
