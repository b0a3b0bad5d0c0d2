#!/usr/bin/env bash
# Photographs the main window under Xvfb: at start (drives), after a click on
# each sidebar row, and the preview panel opened from the sidebar with the
# space bar on an image and on a text file (paged with the right arrow).
# Needs xvfb-run, ImageMagick's import and xdotool. Screenshots go to $SHOTS
# (default /work/shots), never into the repository. SCALE (default 1) is
# passed on as QT_SCALE_FACTOR, with the screen and the clicks scaled to it;
# SCREENS="1;2" puts two screens of those scales side by side instead
# (QT_SCREEN_SCALE_FACTORS), the window on the first.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD:-$root/build-window-shots}"
shots="${SHOTS:-/work/shots}"
mkdir -p "$shots"

cmake -S "$root/tests/window-shots" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target vantory-window-shots

scale="${SCALE:-1}"
screens="${SCREENS:-}"
# The screen in device pixels: 1600 x 1000 device-independent ones.
width=$(awk -v s="$scale" 'BEGIN { printf "%d", 1600 * s }')
height=$(awk -v s="$scale" 'BEGIN { printf "%d", 1000 * s }')
xvfb_screens="-screen 0 ${width}x${height}x24"
scale_env=(QT_SCALE_FACTOR="$scale")
if [ -n "$screens" ]; then
  # Two X screens of one server are two Qt screens only through Xinerama.
  scale_env=(QT_SCREEN_SCALE_FACTORS="$screens")
  scale=${screens%%;*}
  width=$(awk -v s="$screens" 'BEGIN { split(s, f, ";"); printf "%d", 1600 * (f[1] + f[2]) }')
  height=$(awk -v s="$screens" 'BEGIN { split(s, f, ";"); printf "%d", 1000 * (f[1] > f[2] ? f[1] : f[2]) }')
  xvfb_screens="-screen 0 ${width}x${height}x24"
fi
prefix="${PREFIX:-window}"

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/files"
convert -size 640x400 gradient:'#3a6eb4-#f0c040' -gravity center -font DejaVu-Sans -pointsize 48 -fill white \
  -annotate 0 'Vantory' "$home/files/picture.png"
printf 'Vantory preview\n\nThe first lines of a text file are shown as they are.\n%s\n' \
  "$(seq -f 'line %g' 1 40)" > "$home/files/notes.txt"
# A home folder of a few folders and files, chosen beforehand (its bookmark in
# the user defaults), so that the Home Folder section shows rows once scanned.
for folder in Documents Music "Pictures of a long holiday by the sea" .cache; do
  mkdir -p "$home/files/$folder"
done
head -c 3000000 /dev/zero > "$home/files/Music/album.flac"
head -c 1200000 /dev/zero > "$home/files/Pictures of a long holiday by the sea/beach.jpg"
head -c 400000 /dev/zero > "$home/files/Documents/report.pdf"
head -c 90000 /dev/zero > "$home/files/.cache/thumbnails.db"
mkdir -p "$home/config/Vantory"
python3 - "$home/files" "$home/config/Vantory/Vantory.conf" <<'PY'
import base64, json, os, struct, sys
def crc32c(data):
    crc = 0xFFFFFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ (0x82F63B78 if crc & 1 else 0)
    return crc ^ 0xFFFFFFFF
path = os.fsencode(sys.argv[1])
st = os.stat(path)
body = b"VNBM" + struct.pack("<IQQI", 1, st.st_dev, st.st_ino, len(path)) + path
bookmark = body + struct.pack("<I", crc32c(body))
with open(sys.argv[2], "w") as out:
    json.dump({"format": "Vantory user defaults", "version": 1,
               "values": {"homeFolder": {"data": base64.b64encode(bookmark).decode()}}}, out)
PY

VANTORY_QT_FILE_DIALOG=1 HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
env "${scale_env[@]}" QT_QPA_PLATFORM=xcb xvfb-run -a -s "$xvfb_screens" bash -c '
  set -e
  shots="$1"; scale="$2"; prefix="$3"; files="$4"; shift 4
  "$@" &
  pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  for _ in $(seq 50); do
    window=$(xdotool search --name "^Vantory$" 2>/dev/null | head -n1) && [ -n "$window" ] && break
    sleep 0.2
  done
  sleep 1.5
  eval "$(xdotool getwindowgeometry --shell "$window")"
  shoot() { sleep 0.8; import -window root "$shots/$prefix-$1"; echo "$shots/$prefix-$1"; }
  # Sidebar rows: the title strip is 28 high, the rows 40 (device-independent
  # pixels; xdotool counts device pixels).
  px() { awk -v v="$1" -v s="$scale" "BEGIN { printf \"%d\", v * s }"; }
  row() { xdotool mousemove $((X + $(px 100))) $((Y + $(px $((28 + 20 + 40 * $1))))) click 1; }
  shoot start.png
  row 1; shoot row1-home.png
  # The section'"'"'s Scan button, at the bottom right of the window.
  xdotool mousemove $((X + WIDTH - $(px 70))) $((Y + HEIGHT - $(px 20))) click 1
  sleep 2; shoot row1-home-scanned.png
  row 2; shoot row2-scan.png
  # Its Scan opens the folder chooser (Qt'"'"'s own here): the folder'"'"'s path, then Return.
  xdotool mousemove $((X + WIDTH - $(px 70))) $((Y + HEIGHT - $(px 20))) click 1
  sleep 1.5; shoot row2-chooser.png
  xdotool type --delay 20 "$files"; xdotool key Return
  sleep 2; shoot row2-scan-scanned.png
  row 3; shoot row3-history.png
  row 0; shoot row0-drives.png
  xdotool key space; sleep 1; shoot preview-image.png
  panel=$(xdotool search --name "Preview|picture|notes" 2>/dev/null | head -n1 || true)
  [ -n "$panel" ] && xdotool windowfocus --sync "$panel" 2>/dev/null || true
  xdotool key Right; sleep 1; shoot preview-text.png
' _ "$shots" "$scale" "$prefix" "$home/files" "$build/vantory-window-shots" "$home/files/picture.png" "$home/files/notes.txt"
