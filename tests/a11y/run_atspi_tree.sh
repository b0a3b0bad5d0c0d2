#!/usr/bin/env bash
# Runs the table demo under Xvfb on a private session bus with the AT-SPI bus,
# and lists its accessibility tree with atspi_tree.py. Exit 77 means skipped.
# Usage: run_atspi_tree.sh DEMO_EXECUTABLE APP_NAME [atspi_tree.py options...]
# ATSPI_SCRIPT names another script of this folder to run instead of atspi_tree.py.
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
    QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 VANTORY_DEMO_SECONDS=60 "$demo" &
    demo_pid=$!
    "$python" "${ATSPI_SCRIPT:-$here/atspi_tree.py}" "$@"
    status=$?
    kill "$demo_pid" 2>/dev/null
    wait "$demo_pid" 2>/dev/null
    exit $status
fi

for tool in xvfb-run dbus-run-session dbus-send; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
# pyatspi comes with the system's Python, which may not be first on PATH.
python=""
for candidate in /usr/bin/python3 python3; do
    if "$candidate" -c "import pyatspi" >/dev/null 2>&1; then python="$candidate"; break; fi
done
[ -n "$python" ] || { echo "SKIP: no python3 with pyatspi"; exit 77; }
export python
exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- bash "$0" --inner "$@"
