#!/usr/bin/env python3
"""Times vantory-scan --compare on two stored results against reading them.

The two results are scans of --tree and of --new-tree (default: --tree again,
which matches every folder of one tree with every folder of the other, the
dearest case), stored in --work. For each measure the median of --runs runs
is printed: reading both files (--read, the time the program reports), the
comparison itself (compareSeconds: matching every level by name and finding
where the growth went) and the whole --compare run's wall time, with the
comparison as a ratio of the reading. No other disk analyzer compares two
results, so reading is the yardstick.

Usage:
  bench/compare_bench.py --binary build/vantory-scan --tree TREE [--new-tree TREE2] --work DIR [--runs 5]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time


def run_json(command):
    start = time.perf_counter()
    out = subprocess.run(command, check=True, stdout=subprocess.PIPE).stdout
    return json.loads(out), time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=os.path.join(os.path.dirname(__file__), "..", "build", "vantory-scan"))
    parser.add_argument("--tree", required=True, help="the folder of the old result")
    parser.add_argument("--new-tree", help="the folder of the new result (default: --tree)")
    parser.add_argument("--work", required=True, help="folder for the two stored results")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--measure", choices=["file-size", "disk-usage", "both"], default="both")
    args = parser.parse_args()

    binary = os.path.abspath(args.binary)
    os.makedirs(args.work, exist_ok=True)
    measures = ["file-size", "disk-usage"] if args.measure == "both" else [args.measure]
    print("cores: %d (affinity); runs: %d; load average %s" %
          (len(os.sched_getaffinity(0)), args.runs, " ".join("%.1f" % l for l in os.getloadavg())))
    for measure in measures:
        extra = ["--disk-usage"] if measure == "disk-usage" else []
        old = os.path.join(args.work, "compare-old-%s.archive" % measure)
        new = os.path.join(args.work, "compare-new-%s.archive" % measure)
        scanned, _ = run_json([binary, "--json", "--top", "0", "--archive", old] + extra + [args.tree])
        later, _ = run_json([binary, "--json", "--top", "0", "--archive", new] + extra + [args.new_tree or args.tree])
        entries = (scanned["files"] + scanned["folders"], later["files"] + later["folders"])

        run_json([binary, "--json", "--top", "10", "--compare", old, new])  # warm cache, untimed
        reads, compares, walls = [], [], []
        for _ in range(args.runs):
            reads.append(run_json([binary, "--json", "--top", "0", "--read", old])[0]["seconds"] +
                         run_json([binary, "--json", "--top", "0", "--read", new])[0]["seconds"])
            result, wall = run_json([binary, "--json", "--top", "10", "--compare", old, new])
            compares.append(result["compareSeconds"])
            walls.append(wall)
        read, compare, wall = statistics.median(reads), statistics.median(compares), statistics.median(walls)
        print("\n%s: %d and %d entries, %s" % (measure, entries[0], entries[1],
                                                "the same tree twice" if not args.new_tree else "two trees"))
        print("  reading both results     %8.3f s" % read)
        print("  comparing beyond reading %8.3f s  = %.2f x reading (target: at most 0.5 s)" % (compare, compare / read))
        print("  whole --compare run      %8.3f s" % wall)
        print("  biggest changes: %s" % ", ".join("%s %+d" % (g["path"], g["change"]) for g in result["ownGrowth"][:3]))
        os.unlink(old)
        os.unlink(new)
    return 0


if __name__ == "__main__":
    sys.exit(main())
