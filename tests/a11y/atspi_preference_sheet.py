#!/usr/bin/python3
"""Works every control of the preference sheet through AT-SPI, as a screen
reader, voice control or switch access does, and checks that each change
holds.

Usage: atspi_preference_sheet.py APP_NAME [--window TITLE] [--timeout SECONDS]

Opens the sheet with Ctrl+, (xdotool), then sends each radio button and check
box its first action (doAction(0): Qt's Toggle, which makes no click) and
checks its new state: a radio button comes on and the others of its box go
off, a check box turns round (the sound box turns off and on with the
notification box). Then Done closes the sheet, the Preferences… menu item
opens it again (both through the bus), and
every control must show the value it was left at: the preference changed,
not only the control. Exits 0 when all held, 1 when something did not, 77
when the accessibility bus or xdotool is missing.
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

from atspi_tree import find_application

SETTLE = 0.4


def descendants(node, found=None):
    found = [] if found is None else found
    if node is None:
        return found
    found.append(node)
    for index in range(node.childCount):
        descendants(node.getChildAtIndex(index), found)
    return found


def states(node):
    state = node.getState()
    return state.contains(pyatspi.STATE_CHECKED), state.contains(pyatspi.STATE_ENABLED)


def open_sheet(app, args, by_menu=False):
    if by_menu:
        # Vantory > Preferences…, chosen through the bus as well.
        item = next((node for node in descendants(app)
                     if node.getRoleName() == "menu item" and (node.name or "").startswith("Preferences")), None)
        if item is None:
            print("no menu item Preferences…")
            return None
        item.queryAction().doAction(0)
    else:
        sent = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", f"^{args.window}$",
                               "windowfocus", "--sync", "key", "ctrl+comma"], timeout=args.timeout)
        if sent.returncode != 0:
            return None
    deadline = time.monotonic() + args.timeout
    while time.monotonic() < deadline:
        for node in descendants(app):
            if node.getRoleName() == "dialog" and "Preferences" in (node.name or ""):
                if node.getState().contains(pyatspi.STATE_SHOWING):
                    return node
        time.sleep(0.2)
    return None


def controls(sheet):
    found = {}
    for node in descendants(sheet):
        if node.getRoleName() in ("radio button", "check box", "push button"):
            # Both boxes have a "Larger than 1 MB": the box is part of the key.
            found[(node.parent.name if node.parent else "", node.getRoleName(), node.name)] = node
    return found


def act(node):
    node.queryAction().doAction(0)
    time.sleep(SETTLE)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("app")
    parser.add_argument("--window", default="Vantory")
    parser.add_argument("--timeout", type=float, default=20.0)
    args = parser.parse_args()
    if not shutil.which("xdotool"):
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

    sheet = open_sheet(app, args)
    if sheet is None:
        print("FAIL: the preference sheet did not open")
        return 1
    found = controls(sheet)
    failures = []

    # Each radio button: on, and the others of its box off.
    radios = [node for (_, role, _), node in found.items() if role == "radio button"]
    if len(radios) != 12:
        failures.append(f"{len(radios)} radio buttons, not 12")
    boxes = {}
    for node in radios:
        boxes.setdefault(node.parent.name, []).append(node)
    wanted = {}
    for box, members in boxes.items():
        # Every row in turn, ending on the second, which no default is.
        order = [m for m in members if m is not members[1]] + [members[1]]
        for node in order:
            act(node)
            on = [m.name for m in members if states(m)[0]]
            print(f"{box} / {node.name}: on {on}")
            if on != [node.name]:
                failures.append(f"{box}: after Toggle on {node.name!r} the rows on are {on}")
        wanted[(box, "radio button", members[1].name)] = True

    # Each check box turns round; the sound box first, while it is enabled.
    checks = sorted((node for (_, role, _), node in found.items() if role == "check box"),
                    key=lambda node: 0 if "sound" in node.name else 1)
    if len(checks) != 4:
        failures.append(f"{len(checks)} check boxes, not 4")
    sound = next((node for node in checks if "sound" in node.name), None)
    for node in checks:
        before, enabled = states(node)
        if not enabled:
            failures.append(f"{node.name!r} is disabled before it is worked")
            continue
        act(node)
        after = states(node)[0]
        print(f"{node.name}: {before} -> {after}")
        if after == before:
            failures.append(f"Toggle did not change {node.name!r}")
        wanted[(node.parent.name, "check box", node.name)] = after
        if "notification when" in node.name and sound is not None:
            if states(sound)[1] != after:
                failures.append(f"the sound box is {'enabled' if states(sound)[1] else 'disabled'} "
                                f"with notifications {'on' if after else 'off'}")

    done = next((node for (_, role, name), node in found.items() if role == "push button" and name == "Done"), None)
    if done is None:
        failures.append("no Done button")
    else:
        act(done)
    time.sleep(1)
    sheet = open_sheet(app, args, by_menu=True)
    if sheet is None:
        failures.append("the preference sheet did not open again")
    else:
        again = controls(sheet)
        for key, value in wanted.items():
            node = again.get(key)
            if node is None:
                failures.append(f"{key} is gone from the sheet")
            elif states(node)[0] != value:
                failures.append(f"{key[2]!r} shows {states(node)[0]} on the next opening, not {value}: "
                                "the preference did not change")

    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
