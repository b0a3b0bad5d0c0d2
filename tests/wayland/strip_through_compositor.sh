#!/usr/bin/env bash
# The frameless window's drawn title strip on Wayland, where only the
# compositor can move or resize a window: the application ($VANTORY_APP, with
# a private home) runs on Qt's Wayland platform in a Weston that draws into
# an Xvfb screen, so that xdotool's pointer and keys reach it through
# Weston's X11 seat. Dragging the strip must move the window by the drag
# (QWindow::startSystemMove), dragging the top-left corner must grow it
# (startSystemResize), a double click on the strip must maximise and restore
# it, F11 must cover the output and give it back. Where the
# window is comes from Weston's own scene graph (weston --debug).
# Exit 77 when xvfb-run, weston, weston-debug, xdotool or Qt's Wayland
# platform is missing.
set -u

if [ "${1:-}" != "--inner" ]; then
    for tool in xvfb-run weston weston-debug xdotool; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
    done
    qt_plugins=$(qtpaths6 --plugin-dir 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
    [ -e "$qt_plugins/platforms/libqwayland-generic.so" ] || { echo "SKIP: qt6-wayland is not installed"; exit 77; }
    exec xvfb-run -a -s "-screen 0 1600x1000x24" bash "$0" --inner
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vantory-wayland-XXXXXX")
chmod 700 "$work"
export XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY=vantory-strip
mkdir -m 700 "$XDG_RUNTIME_DIR"
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

# Weston's X window sits at the X screen's origin (no window manager).
output_width=1400 output_height=900
weston --backend=x11-backend.so --width=$output_width --height=$output_height --use-pixman \
    --socket="$WAYLAND_DISPLAY" --idle-time=0 --debug >"$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || { cat "$work/weston.log"; echo "SKIP: Weston did not start"; exit 77; }

mkdir -p "$work/home/config" "$work/home/data" "$work/home/cache"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
XDG_CACHE_HOME="$work/home/cache" QT_QPA_PLATFORM=wayland "$VANTORY_APP" >"$work/app.log" 2>&1 &
pids+=($!)

# "x0 y0 x1 y1" of the window named Vantory, from the scene graph.
frame() {
    weston-debug scene-graph 2>/dev/null | grep -A1 "top-level window 'Vantory'" | grep position \
        | sed -E 's/.*\((-?[0-9]+), (-?[0-9]+)\) -> \((-?[0-9]+), (-?[0-9]+)\).*/\1 \2 \3 \4/' | head -n1
}
wait_for_frame() {   # until the frame differs from $1 (or 5 s)
    local now
    for _ in $(seq 50); do now=$(frame); [ -n "$now" ] && [ "$now" != "$1" ] && break; sleep 0.1; done
    echo "$now"
}
# Weston follows the X pointer's moves, not its place: both are pinned to
# the origin first, after which X coordinates are output coordinates.
pointer_home() { xdotool mousemove 1590 990; sleep 0.2; xdotool mousemove 0 0; sleep 0.2; }
glide() {   # from (x, y) to (x2, y2) in ten steps
    local x=$1 y=$2 x2=$3 y2=$4 i
    for i in $(seq 1 10); do xdotool mousemove $((x + (x2 - x) * i / 10)) $((y + (y2 - y) * i / 10)); sleep 0.03; done
}
fail() { echo "FAIL: $*"; cat "$work/app.log"; exit 1; }

start=$(wait_for_frame "")
[ -n "$start" ] || fail "no window named Vantory appeared"
sleep 1
start=$(frame)
read -r x0 y0 x1 y1 <<<"$start"
echo "window at $start"

pointer_home
# Press in the strip (28 high), away from the menus and buttons, and drag.
sx=$((x0 + (x1 - x0) / 2 + 60)) sy=$((y0 + 10))
glide 0 0 "$sx" "$sy"; sleep 0.3
xdotool mousedown 1; sleep 0.3
glide "$sx" "$sy" $((sx + 100)) $((sy + 80))
xdotool mouseup 1
moved=$(wait_for_frame "$start")
echo "after dragging the strip by (100, 80): $moved"
[ "$moved" = "$((x0 + 100)) $((y0 + 80)) $((x1 + 100)) $((y1 + 80))" ] || fail "the strip did not move the window by the drag"

# The top-left corner, 2 pixels in: drag up and left by (60, 40).
read -r x0 y0 x1 y1 <<<"$moved"
cx=$((x0 + 2)) cy=$((y0 + 2))
glide $((sx + 100)) $((sy + 80)) "$cx" "$cy"; sleep 0.3
xdotool mousedown 1; sleep 0.3
glide "$cx" "$cy" $((cx - 60)) $((cy - 40))
xdotool mouseup 1
resized=$(wait_for_frame "$moved")
echo "after dragging the top-left corner by (-60, -40): $resized"
[ "$resized" = "$((x0 - 60)) $((y0 - 40)) $x1 $y1" ] || fail "the corner did not resize the window by the drag"

# A double click on the strip maximises (the compositor keeps its panel);
# another gives the window back its size.
read -r x0 y0 x1 y1 <<<"$resized"
dx=$((x0 + (x1 - x0) / 2 + 60)) dy=$((y0 + 10))
glide $((cx - 60)) $((cy - 40)) "$dx" "$dy"; sleep 0.3
xdotool click --repeat 2 --delay 80 1
maximised=$(wait_for_frame "$resized")
echo "after a double click on the strip: $maximised"
read -r mx0 my0 mx1 my1 <<<"$maximised"
[ "$mx0" -eq 0 ] && [ "$mx1" -eq "$output_width" ] && [ "$my1" -eq "$output_height" ] \
    || fail "a double click on the strip did not maximise the window"
sleep 1
xdotool mousemove $((mx0 + (mx1 - mx0) / 2 + 60)) $((my0 + 10)); sleep 0.5
xdotool click --repeat 2 --delay 80 1
restored=$(wait_for_frame "$maximised")
sleep 0.5
restored=$(frame)
echo "after another: $restored"
read -r rx0 ry0 rx1 ry1 <<<"$restored"
[ $((rx1 - rx0)) -eq $((x1 - x0)) ] && [ $((ry1 - ry0)) -eq $((y1 - y0)) ] \
    || fail "a second double click did not restore the size $((x1 - x0)) x $((y1 - y0))"
resized=$restored

# F11 covers the output; F11 again gives the window back its size.
xdotool key F11
full=$(wait_for_frame "$resized")
echo "in full screen: $full"
[ "$full" = "0 0 $output_width $output_height" ] || fail "F11 did not cover the output"
sleep 1.5
xdotool key F11
back=$(wait_for_frame "$full")
sleep 1
back=$(frame)
echo "after leaving full screen: $back"
read -r bx0 by0 bx1 by1 <<<"$back"
read -r x0 y0 x1 y1 <<<"$resized"
[ $((bx1 - bx0)) -eq $((x1 - x0)) ] && [ $((by1 - by0)) -eq $((y1 - y0)) ] \
    || fail "leaving full screen did not give back the size $((x1 - x0)) x $((y1 - y0))"
echo "PASS"
