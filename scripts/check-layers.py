#!/usr/bin/env python3
"""Fails when a folder includes a header of a folder above it.

The layers, lowest first: scan, platform, controls, quicklook, history,
folders and drives (side by side: neither includes the other), app. The row
models folders/TALVENFolderObject.*, drives/TALVENDiskObject.* and
drives/TALVENDriveObject.* belong to scan, and scan uses the standard
library only: no Qt header and no header of any other layer. cli/ is a
front end of the engine and uses scan only.

The tests of a layer (tests/<layer>/, one executable each, declared in
tests/CMakeLists.txt) link that layer's library and the ones below only, so
that a layer and its tests build without anything above it; tests/resources
checks the interface files with their real owners and ranks with app.

Usage: check-layers.py [SOURCE_DIR]   check the tree (default: this checkout)
       check-layers.py --self-test    check that planted violations are caught
"""

import os
import re
import sys
import tempfile

RANKS = {"scan": 0, "platform": 1, "controls": 2, "quicklook": 3, "history": 4,
         "folders": 5, "drives": 5, "app": 6}
CHECKED = list(RANKS) + ["cli"]
ROW_MODELS = re.compile(r"^(folders/TALVENFolderObject|drives/TALVENDiskObject|drives/TALVENDriveObject)\.(h|cpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCE = re.compile(r"\.(h|hpp|cpp|cc)$")
# The layers' libraries, by the layer they build.
LIBRARIES = {"vantory_engine": "scan", "vantory_platform": "platform", "vantory_controls": "controls",
             "vantory_quicklook": "quicklook", "vantory_history": "history", "vantory_folders": "folders",
             "vantory_drives": "drives", "vantory_app": "app"}
TEST_FOLDER_RANKS = dict(RANKS, cli=RANKS["scan"], resources=RANKS["app"])
TEST_FOLDER = re.compile(r"^\s*vantory_add_test_folder\(\s*(\w+)([^)]*)\)")
TEST_LINKS = re.compile(r"^\s*target_link_libraries\(\s*vantory_tests_(\w+)([^)]*)\)")


def layer_of(path):
    """The layer a file belongs to, by its path in the tree: (name, rank)."""
    if ROW_MODELS.match(path):
        return "scan", RANKS["scan"]
    top = path.split("/", 1)[0]
    if top == "cli":
        return "cli", RANKS["scan"] + 0.5
    if top in RANKS:
        return top, RANKS[top]
    return None, None


def problems_in(path, text):
    source, rank = layer_of(path)
    std_only = source in ("scan", "cli")
    found = []
    for number, line in enumerate(text.splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        bracket, name = match.groups()
        where = f"{path}:{number}: {source} includes {name}"
        if bracket == "<":
            if std_only and re.match(r"Q|qt|private/", name):
                found.append(f"{where}: this layer uses the standard library only")
            continue
        target, target_rank = layer_of(name)
        if target is None:
            continue  # generated headers and the like
        if source == "cli":
            if target not in ("scan", "cli"):
                found.append(f"{where}: the command line uses the engine only")
        elif target_rank > rank:
            found.append(f"{where}: a lower layer may not include a higher one")
        elif target_rank == rank and target != source:
            found.append(f"{where}: {source} and {target} may not include each other")
    return found


def test_link_problems(path, text):
    """Test executables that link a library above their own layer."""
    found = []
    for number, line in enumerate(text.splitlines(), 1):
        match = TEST_FOLDER.match(line) or TEST_LINKS.match(line)
        if not match:
            continue
        target, rest = match.groups()
        folder = target.split("_", 1)[0]
        rank = TEST_FOLDER_RANKS.get(folder)
        if rank is None:
            continue
        for word in rest.split():
            layer = LIBRARIES.get(word)
            if layer is None:
                continue
            where = f"{path}:{number}: the {folder} tests link {word}"
            if RANKS[layer] > rank:
                found.append(f"{where}: a layer's tests may not link a higher layer")
            elif RANKS[layer] == rank and layer != folder and folder in RANKS:
                found.append(f"{where}: {folder} and {layer} may not link each other")
    return found


def check(top):
    found = []
    tests = os.path.join(top, "tests", "CMakeLists.txt")
    if os.path.exists(tests):
        with open(tests, encoding="utf-8", errors="replace") as handle:
            found += test_link_problems("tests/CMakeLists.txt", handle.read())
    for folder in CHECKED:
        for directory, _, files in os.walk(os.path.join(top, folder)):
            for file in sorted(files):
                if not SOURCE.search(file):
                    continue
                full = os.path.join(directory, file)
                relative = os.path.relpath(full, top).replace(os.sep, "/")
                with open(full, encoding="utf-8", errors="replace") as handle:
                    found += problems_in(relative, handle.read())
    return found


def self_test():
    """A small tree: clean files pass, every planted violation is reported."""
    clean = {
        "scan/VNTTree.h": "#include <vector>\n",
        "folders/TALVENFolderObject.h": '#include "drives/TALVENDiskObject.h"\n#include <string>\n',
        "drives/TALVENDiskObject.h": '#include "scan/VNTTree.h"\n',
        "platform/Threads.h": '#include "scan/VNTTree.h"\n#include <QObject>\n',
        "history/TALVENHistoryStore.cpp": '#include "platform/Threads.h"\n#include "quicklook/Q.h"\n',
        "folders/TALVENScanViewController.cpp": '#include "history/TALVENHistoryStore.h"\n'
                                                '#include "folders/TALVENFolderObject.h"\n',
        "app/TALVENAppDelegate.cpp": '#include "folders/TALVENScanNotifier.h"\n#include "drives/D.h"\n',
        "cli/main.cpp": '#include "scan/VNTTree.h"\n#include "cli/Report.h"\n#include "VantoryBuildInfo.h"\n',
        "tests/CMakeLists.txt": "vantory_add_test_folder(folders QT LIBS vantory_folders)\n"
                                "vantory_add_test_folder(resources QT LIBS vantory_app)\n"
                                "target_link_libraries(vantory_tests_app_fullscreen PRIVATE vantory_app)\n",
    }
    planted = {
        "history/TALVENHistoryItem.cpp": '#include "app/TALVENAppDelegate.h"\n',
        "quicklook/TALVENQuicklookController.cpp": '  #  include "history/TALVENHistoryStore.h"\n',
        "folders/TALVENViewController.cpp": '#include "drives/TALVENDriveViewController.h"\n',
        "drives/TALVENDriveViewController.cpp": '#include "folders/TALVENScanRows.h"\n',
        "drives/TALVENDriveObject.cpp": '#include "platform/Threads.h"\n',
        "scan/VNTThreadedScanner.cpp": "#include <QString>\n",
        "platform/Alert.cpp": '#include "controls/TALVENButton.h"\n',
        "cli/VNTScanReport.cpp": '#include "platform/Threads.h"\n',
        "tests/CMakeLists.txt": "vantory_add_test_folder(folders QT LIBS vantory_folders vantory_app)\n"
                                "vantory_add_test_folder(resources QT LIBS vantory_app)\n",
    }
    with tempfile.TemporaryDirectory() as top:
        def write(files):
            for relative, text in files.items():
                full = os.path.join(top, relative)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as handle:
                    handle.write(text)
        write(clean)
        if check(top):
            print("self-test: a clean tree was reported:\n" + "\n".join(check(top)))
            return 1
        write(planted)
        found = check(top)
        missed = [path for path in planted if not any(line.startswith(path + ":") for line in found)]
        if missed or len(found) != len(planted):
            print("self-test: planted violations missed or miscounted:", missed, "\n" + "\n".join(found))
            return 1
    print(f"self-test: {len(planted)} planted violations caught, the clean tree passes")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    top = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    found = check(top)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) or test link(s) point up the layers "
              "(scan < platform < controls < quicklook < history < folders, drives < app)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
