#!/usr/bin/python3
"""Lists the AT-SPI tree of one running application and checks what it holds.

Usage: atspi_tree.py APP_NAME [--expect ROLE:NAME ...] [--selected NAME]
                     [--table-rows N] [--keys KEYS --window TITLE]
                     [--press ROLE:NAME] [--timeout SECONDS]

Waits for APP_NAME to appear on the accessibility bus, prints its tree (one
line per object: role, name, states of interest) and exits 0 when every
--expect pair (an object with that role name whose name contains NAME), the
--selected object and a table of --table-rows rows were found, 1 when something is missing, 77 when the
accessibility bus cannot be reached. With --keys, the keys (in xdotool's
words, such as ctrl+comma) go to the window titled TITLE once the application
is there, and the tree is read after what they open has come up. With
--press, the first object of that role whose name contains NAME (a menu item)
is activated through its AT-SPI action instead: the way in where no X server
takes synthetic keys (Wayland).
"""

import argparse
import shutil
import subprocess
import sys
import time

try:
    import pyatspi
except ImportError as error:  # the Debian package python3-pyatspi
    print(f"SKIP: pyatspi is not available ({error})")
    sys.exit(77)


def find_application(name, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def walk(node, depth, lines, limit=2000):
    if node is None or len(lines) >= limit:
        return
    states = node.getState()
    marks = [label for state, label in ((pyatspi.STATE_SELECTED, "selected"),
                                        (pyatspi.STATE_FOCUSED, "focused"))
             if states.contains(state)]
    role = node.getRoleName()
    if role == "table":
        try:
            table = node.queryTable()
            marks.append(f"rows={table.nRows}")
            marks.append(f"columns={table.nColumns}")
        except NotImplementedError:
            marks.append("no table interface")
    lines.append((depth, role, node.name or "", marks))
    for index in range(node.childCount):
        walk(node.getChildAtIndex(index), depth + 1, lines, limit)


def find(node, role, text, limit=5000):
    pending = [node]
    seen = 0
    while pending and seen < limit:
        current = pending.pop(0)
        seen += 1
        if current is None:
            continue
        if current.getRoleName() == role and text in (current.name or ""):
            return current
        pending.extend(current.getChildAtIndex(i) for i in range(current.childCount))
    return None


def press(app, pair, timeout):
    role, _, text = pair.partition(":")
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        target = find(app, role, text)
        if target is not None:
            action = target.queryAction()
            for index in range(action.nActions):
                if action.getName(index) in ("press", "click", "activate", "toggle"):
                    return action.doAction(index)
            return action.nActions > 0 and action.doAction(0)
        time.sleep(0.2)
    return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("app")
    parser.add_argument("--expect", action="append", default=[])
    parser.add_argument("--selected")
    parser.add_argument("--table-rows", type=int)
    parser.add_argument("--keys")
    parser.add_argument("--window", default="")
    parser.add_argument("--press")
    parser.add_argument("--timeout", type=float, default=20.0)
    args = parser.parse_args()
    if args.keys and not shutil.which("xdotool"):
        print("SKIP: xdotool is not installed")
        return 77

    try:
        app = find_application(args.app, args.timeout)
    except Exception as error:  # no registry or no bus
        print(f"SKIP: the AT-SPI registry cannot be reached ({error})")
        return 77
    if app is None:
        print(f"FAIL: no application named {args.app!r} appeared on the accessibility bus")
        return 1

    if args.keys:
        # Without a window manager nothing has the focus: it is given first.
        sent = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", f"^{args.window}$",
                               "windowfocus", "--sync", "key", args.keys], timeout=args.timeout)
        if sent.returncode != 0:
            print(f"FAIL: the keys {args.keys!r} could not be sent to {args.window!r}")
            return 1
        time.sleep(2)
    if args.press:
        if not press(app, args.press, args.timeout):
            print(f"FAIL: nothing of role:name {args.press!r} could be pressed")
            return 1
        time.sleep(2)

    lines = []
    walk(app, 0, lines)
    for depth, role, name, marks in lines:
        suffix = f" [{', '.join(marks)}]" if marks else ""
        print(f"{'  ' * depth}{role}: {name!r}{suffix}")

    missing = []
    for pair in args.expect:
        role, _, text = pair.partition(":")
        if not any(r == role and text in n for _, r, n, _ in lines):
            missing.append(pair)
    if args.selected and not any(args.selected in n and "selected" in m for _, _, n, m in lines):
        missing.append(f"selected:{args.selected}")
    if args.table_rows is not None:
        wanted = f"rows={args.table_rows}"
        if not any(r == "table" and wanted in m for _, r, _, m in lines):
            missing.append(f"table:{wanted}")
    for pair in missing:
        print(f"FAIL: nothing of role:name {pair!r} in the tree")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
