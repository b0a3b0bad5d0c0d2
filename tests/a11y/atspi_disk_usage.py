#!/usr/bin/python3
"""Counts space on disk in the real window, as a user would, and checks the
figure against du.

Usage: atspi_disk_usage.py APP_NAME [--window TITLE] [--timeout SECONDS]

Makes a folder with a sparse file and a file linked twice, opens the
preference sheet with Ctrl+, (xdotool), turns Count to "Space on disk" through
its accessible action, closes the sheet, hands the folder to the running
application as the desktop does (org.freedesktop.Application.Open), and waits
for the folder section's total. It must say "on disk" and agree with
`du -s -x -B1` to the rounding of its two decimals. Exits 0 when it does, 1
when not, 77 when the accessibility bus, xdotool or gdbus is missing.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

try:
    import pyatspi
except ImportError as error:  # the Debian package python3-pyatspi
    print(f"SKIP: pyatspi is not available ({error})")
    sys.exit(77)

from atspi_preference_sheet import act, controls, descendants, open_sheet
from atspi_tree import find_application

UNITS = {"bytes": 1, "KB": 1e3, "MB": 1e6, "GB": 1e9, "TB": 1e12}


def make_folder(top):
    os.makedirs(os.path.join(top, "a"))
    os.makedirs(os.path.join(top, "b"))
    with open(os.path.join(top, "a", "data"), "wb") as out:
        out.write(os.urandom(300_000))
    os.link(os.path.join(top, "a", "data"), os.path.join(top, "b", "data-again"))
    with open(os.path.join(top, "sparse"), "wb") as out:
        out.truncate(200_000_000)
    with open(os.path.join(top, "b", "small"), "wb") as out:
        out.write(b"x" * 5000)


def du_bytes(folder):
    out = subprocess.run(["du", "-s", "-x", "-B1", folder], capture_output=True, text=True, check=True).stdout
    return int(out.split()[0])


def total_label(app, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for node in descendants(app):
            name = node.name or ""
            if node.getRoleName() == "label" and name.endswith(" on disk") \
                    and node.getState().contains(pyatspi.STATE_SHOWING):
                return name
        time.sleep(0.3)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("app")
    parser.add_argument("--window", default="Vantory")
    parser.add_argument("--timeout", type=float, default=30.0)
    args = parser.parse_args()
    for tool in ("xdotool", "gdbus", "du"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} is not installed")
            return 77
    try:
        app = find_application(args.app, args.timeout)
    except Exception as error:  # no registry or no bus
        print(f"SKIP: the AT-SPI registry cannot be reached ({error})")
        return 77
    if app is None:
        print(f"FAIL: no application named {args.app!r} appeared on the accessibility bus")
        return 1

    sheet = open_sheet(app, args)
    if sheet is None:
        print("FAIL: the preference sheet did not open")
        return 1
    found = controls(sheet)
    disk = found.get(("Count", "radio button", "Space on disk"))
    done = found.get(("", "push button", "Done")) or next(
        (node for (_, role, name), node in found.items() if role == "push button" and name == "Done"), None)
    if disk is None or done is None:
        print(f"FAIL: no Count / Space on disk or no Done in the sheet: {sorted(found)}")
        return 1
    act(disk)
    if not disk.getState().contains(pyatspi.STATE_CHECKED):
        print("FAIL: Space on disk did not come on")
        return 1
    act(done)

    with tempfile.TemporaryDirectory(prefix="vantory-a11y-du-") as folder:
        make_folder(folder)
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.vantory.Vantory",
                        "--object-path", "/org/vantory/Vantory", "--method", "org.freedesktop.Application.Open",
                        f"['file://{folder}']", "{}"], check=True, capture_output=True, timeout=args.timeout)
        shown = total_label(app, args.timeout)
        expected = du_bytes(folder)
    if shown is None:
        print("FAIL: no total saying 'on disk' appeared")
        return 1
    match = re.fullmatch(r"([\d.,]+) (bytes|KB|MB|GB|TB) on disk", shown)
    if not match:
        print(f"FAIL: the total reads {shown!r}")
        return 1
    value = float(match.group(1).replace(",", "")) * UNITS[match.group(2)]
    unit = UNITS[match.group(2)]
    print(f"total {shown!r}; du -s -x -B1: {expected}")
    if abs(value - expected) > 0.005 * unit + 0.5:
        print(f"FAIL: {shown!r} is not du's {expected} bytes")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
