#!/usr/bin/python3
"""Compares two recorded scans in the real window through AT-SPI, as a screen
reader user would, and reads the comparison's rows.

Usage: atspi_compare.py APP_NAME [--timeout SECONDS]

The application runs with a history of two scans of one folder (made by
run_vantory_compare.sh). Selects the History row of the sidebar and the
newest record through the tables' selection interface, presses "Compare with
the previous scan" (its action), and waits for the folder-scan section's
caption "Changes in … since …"; then the table "Changes" must hold the rows
that the launcher's changes make, each read as "NAME, KIND, STATE, then …,
now …, difference …". Exits 0 when all were found, 1 when not, 77 when the
accessibility bus is missing.
"""

import argparse
import sys
import time

try:
    import pyatspi
except ImportError as error:  # the Debian package python3-pyatspi
    print(f"SKIP: pyatspi is not available ({error})")
    sys.exit(77)

from atspi_tree import find_application

EXPECTED = [
    "Music, folder, Grown, then 3.00 KB, now 12.00 KB, difference +9.00 KB",
    "Videos, folder, New, then \u2014, now 1.20 KB, difference +1.20 KB",
    "old.iso, file, Gone, then 0.50 KB, now \u2014, difference -0.50 KB",
    "<b>notes<i>.txt, file, Grown, then 0.10 KB, now 0.30 KB, difference +0.20 KB",
]


def descendants(node, found=None):
    found = [] if found is None else found
    if node is None:
        return found
    found.append(node)
    for index in range(node.childCount):
        descendants(node.getChildAtIndex(index), found)
    return found


def wait_for(app, test, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for node in descendants(app):
            try:
                if test(node):
                    return node
            except Exception:  # an object that went away meanwhile
                pass
        time.sleep(0.3)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("app")
    parser.add_argument("--timeout", type=float, default=20.0)
    args = parser.parse_args()
    try:
        app = find_application(args.app, args.timeout)
    except Exception as error:  # no registry or no bus
        print(f"SKIP: the accessibility bus cannot be reached ({error})")
        return 77
    if app is None:
        print(f"{args.app} did not appear on the accessibility bus")
        return 1

    sections = wait_for(app, lambda n: n.getRoleName() == "table" and n.name == "Sections", args.timeout)
    if sections is None:
        print("no table Sections")
        return 1
    sections.queryTable().addRowSelection(3)
    # The history lists its two records once it has taken their files back.
    history = wait_for(app, lambda n: n.getRoleName() == "table" and n.name != "Sections" and n.name != "Drives"
                       and n.getState().contains(pyatspi.STATE_SHOWING) and n.queryTable().nRows == 2, args.timeout)
    if history is None:
        print("the history does not show two records")
        return 1
    history.queryTable().addRowSelection(0)
    button = wait_for(app, lambda n: n.getRoleName() == "push button" and n.name == "Compare with the previous scan"
                      and n.getState().contains(pyatspi.STATE_SHOWING) and n.getState().contains(pyatspi.STATE_ENABLED),
                      args.timeout)
    if button is None:
        print("no enabled button Compare with the previous scan")
        return 1
    button.queryAction().doAction(0)

    caption = wait_for(app, lambda n: n.getRoleName() == "label" and (n.name or "").startswith("Changes in ")
                       and n.getState().contains(pyatspi.STATE_SHOWING), args.timeout)
    if caption is None:
        print("the comparison page did not come up")
        return 1
    print(f"caption: {caption.name}")
    changes = wait_for(app, lambda n: n.getRoleName() == "table" and n.name == "Changes", args.timeout)
    rows = [cell.name for cell in descendants(changes) if cell.getRoleName() == "table cell"]
    for row in rows:
        print(f"row: {row}")
    missing = [row for row in EXPECTED if row not in rows]
    for row in missing:
        print(f"missing: {row}")
    if " since " not in caption.name:
        print("the caption does not say since when")
        return 1
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
