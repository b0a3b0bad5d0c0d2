#!/usr/bin/env bash
# Runs the table demo under Xvfb on a private session bus with the AT-SPI bus,
# and lists its accessibility tree with atspi_tree.py. Exit 77 means skipped.
# Usage: run_atspi_tree.sh DEMO_EXECUTABLE APP_NAME [atspi_tree.py options...]
# ATSPI_SCRIPT names another script of this folder to run instead of atspi_tree.py.
# With VANTORY_A11Y_PLATFORM=wayland the demo runs on Qt's Wayland platform in
# a headless Weston instead of Xvfb.
set -u
here="$(cd "$(dirname "$0")" && pwd)"

if [ "${1:-}" = "--inner" ]; then
    shift
    demo="$1"; shift
    launcher=/usr/libexec/at-spi-bus-launcher
    [ -x "$launcher" ] || { echo "SKIP: $launcher is missing"; exit 77; }
    # Asking for the accessibility bus's address starts the launcher (through
    # its D-Bus service file) before the demo looks for it.
    started=""
    for _ in $(seq 1 50); do
        if dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; then
            started=yes
            break
        fi
        sleep 0.1
    done
    [ -n "$started" ] || { echo "SKIP: the AT-SPI bus did not start"; exit 77; }
    platform=xcb
    if [ "${VANTORY_A11Y_PLATFORM:-xcb}" = wayland ]; then
        platform=wayland
        # A compositor of its own, in the runtime folder made below.
        export WAYLAND_DISPLAY=vantory-a11y
        weston --backend=headless-backend.so --socket="$WAYLAND_DISPLAY" --idle-time=0 \
            --width=1280 --height=800 >"$XDG_RUNTIME_DIR/weston.log" 2>&1 &
        weston_pid=$!
        trap 'kill $weston_pid 2>/dev/null; wait $weston_pid 2>/dev/null' EXIT
        for _ in $(seq 1 50); do
            [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break
            sleep 0.1
        done
        [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || { cat "$XDG_RUNTIME_DIR/weston.log"; echo "SKIP: Weston did not start"; exit 77; }
    fi
    QT_QPA_PLATFORM=$platform QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 VANTORY_DEMO_SECONDS=60 "$demo" &
    demo_pid=$!
    "$python" "${ATSPI_SCRIPT:-$here/atspi_tree.py}" "$@"
    status=$?
    kill "$demo_pid" 2>/dev/null
    wait "$demo_pid" 2>/dev/null
    exit $status
fi

display_tools=(Xvfb)
if [ "${VANTORY_A11Y_PLATFORM:-xcb}" = wayland ]; then
    display_tools=(weston)
    qt_plugins=$(qtpaths6 --plugin-dir 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
    [ -e "$qt_plugins/platforms/libqwayland-generic.so" ] || { echo "SKIP: Qt's Wayland platform (qt6-wayland) is not installed"; exit 77; }
fi
for tool in "${display_tools[@]}" dbus-run-session dbus-send; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
# pyatspi comes with the system's Python, which may not be first on PATH.
python=""
for candidate in /usr/bin/python3 python3; do
    if "$candidate" -c "import pyatspi" >/dev/null 2>&1; then python="$candidate"; break; fi
done
[ -n "$python" ] || { echo "SKIP: no python3 with pyatspi"; exit 77; }
export python
if [ "${VANTORY_A11Y_PLATFORM:-xcb}" = wayland ]; then
    # A runtime folder of its own: the compositor's socket and the
    # accessibility bus's (which, without an X display to name it after, is
    # at-spi/bus there) stay apart from those of tests running beside it.
    XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vantory-a11y-run-XXXXXX")
    export XDG_RUNTIME_DIR
    dbus-run-session -- bash "$0" --inner "$@"
    status=$?
    rm -rf "$XDG_RUNTIME_DIR"
    exit $status
fi
# Xvfb picks a free display itself and names it once it listens
# (-displayfd): xvfb-run -a guesses one from lock files, which two tests
# starting at the same moment can both take.
display_file=$(mktemp "${TMPDIR:-/tmp}/vantory-a11y-display-XXXXXX")
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$display_file" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 1 200); do
    [ -s "$display_file" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
done
display=$(tr -d '[:space:]' <"$display_file")
rm -f "$display_file"
[ -n "$display" ] || { kill "$xvfb_pid" 2>/dev/null; echo "SKIP: Xvfb did not start"; exit 77; }
export DISPLAY=":$display"
dbus-run-session -- bash "$0" --inner "$@"
status=$?
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
exit $status
