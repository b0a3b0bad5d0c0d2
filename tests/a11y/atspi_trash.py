#!/usr/bin/python3
"""Moves a file of a scanned fixture to the trash through the real window, as
a screen reader user does, and puts it back.

Usage: atspi_trash.py APP_NAME [--window TITLE] [--timeout SECONDS]

The application was started on the fixture of run_vantory_trash.sh (in
$VANTORY_A11Y_WORK). The row of big.bin is selected through the table's
accessible selection, the Delete key goes to the table, and the
confirmation's "Move to Trash" is pressed through the bus. Then big.bin must
be gone from the fixture, present in the private home's Trash/files with its
.trashinfo (its Path the file's), its row gone and the level's total 4.00 KB;
Edit > Undo Move to Trash, through the bus, must bring it back with the
total 9.00 KB. Exits 0 when all held, 1 when something did not, 77 when the
accessibility bus or xdotool is missing.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time
import urllib.parse

try:
    import pyatspi
except ImportError as error:  # the Debian package python3-pyatspi
    print(f"SKIP: pyatspi is not available ({error})")
    sys.exit(77)

from atspi_tree import find_application


def descendants(node, found=None):
    found = [] if found is None else found
    if node is None:
        return found
    found.append(node)
    for index in range(node.childCount):
        descendants(node.getChildAtIndex(index), found)
    return found


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def wait_for(predicate, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = predicate()
        if found:
            return found
        time.sleep(0.2)
    return None


def row_table(app):
    """The folder table showing the fixture's rows, and big.bin's row in it."""
    for node in descendants(app):
        if node.getRoleName() != "table" or not showing(node):
            continue
        try:
            table = node.queryTable()
        except NotImplementedError:
            continue
        for row in range(table.nRows):
            cell = table.getAccessibleAt(row, 0)
            if cell is not None and (cell.name or "").startswith("big.bin"):
                return node, row
    return None


def label_named(app, text):
    return next((node for node in descendants(app)
                 if node.getRoleName() == "label" and node.name == text and showing(node)), None)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("app")
    parser.add_argument("--window", default="Vantory")
    parser.add_argument("--timeout", type=float, default=30.0)
    args = parser.parse_args()
    if not shutil.which("xdotool"):
        print("SKIP: xdotool is not installed")
        return 77
    work = os.environ["VANTORY_A11Y_WORK"]
    fixture = os.path.join(work, "fixture")
    trash = os.path.join(work, "home", "data", "Trash")
    try:
        app = find_application(args.app, args.timeout)
    except Exception as error:  # no registry or no bus
        print(f"SKIP: the AT-SPI registry cannot be reached ({error})")
        return 77
    if app is None:
        print(f"FAIL: no application named {args.app!r} appeared on the accessibility bus")
        return 1

    found = wait_for(lambda: row_table(app), args.timeout)
    if not found:
        print("FAIL: no table shows big.bin: the fixture was not scanned")
        return 1
    if not wait_for(lambda: label_named(app, "9.00 KB"), args.timeout):
        print("FAIL: the level's total is not 9.00 KB before the move")
        return 1
    table, row = found
    table.queryTable().addRowSelection(row)
    table.queryComponent().grabFocus()
    time.sleep(0.5)
    subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", f"^{args.window}$",
                    "windowfocus", "--sync"], timeout=args.timeout)
    table.queryComponent().grabFocus()
    time.sleep(0.3)
    subprocess.run(["xdotool", "key", "Delete"], timeout=args.timeout)
    button = wait_for(lambda: next((node for node in descendants(app)
                                    if node.getRoleName() == "push button" and node.name == "Move to Trash"
                                    and showing(node)), None), args.timeout)
    if button is None:
        print("FAIL: no confirmation with a Move to Trash button")
        return 1
    question = next((node for node in descendants(app)
                     if node.getRoleName() == "label" and "to the Trash?" in (node.name or "")), None)
    print(f"confirmation: {question.name if question else '(no question label)'}")
    button.queryAction().doAction(0)

    failures = []
    if not wait_for(lambda: not os.path.exists(os.path.join(fixture, "big.bin")), args.timeout):
        failures.append("big.bin is still in the fixture")
    moved = os.path.join(trash, "files", "big.bin")
    info = os.path.join(trash, "info", "big.bin.trashinfo")
    if not os.path.exists(moved):
        failures.append(f"{moved} is missing")
    if not os.path.exists(info):
        failures.append(f"{info} is missing")
    else:
        text = open(info, encoding="utf-8").read()
        path = next((line[5:] for line in text.splitlines() if line.startswith("Path=")), "")
        if urllib.parse.unquote(path) != os.path.realpath(os.path.join(fixture, "big.bin")):
            failures.append(f".trashinfo names {path!r}")
    if not wait_for(lambda: label_named(app, "4.00 KB"), args.timeout):
        failures.append("the level's total did not become 4.00 KB")
    if row_table(app):
        failures.append("big.bin still has a row")

    undo = next((node for node in descendants(app)
                 if node.getRoleName() == "menu item" and (node.name or "").startswith("Undo Move to Trash")), None)
    if undo is None:
        failures.append("no menu item Undo Move to Trash")
    else:
        undo.queryAction().doAction(0)
        if not wait_for(lambda: os.path.exists(os.path.join(fixture, "big.bin")), args.timeout):
            failures.append("undo did not bring big.bin back")
        if not wait_for(lambda: label_named(app, "9.00 KB"), args.timeout):
            failures.append("the level's total did not come back to 9.00 KB")
        if os.path.exists(info):
            failures.append("the .trashinfo stayed after the undo")

    for failure in failures:
        print(f"FAIL: {failure}")
    if not failures:
        print("moved to the trash, checked on disk and on screen, and put back")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
