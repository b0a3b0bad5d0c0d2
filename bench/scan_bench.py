#!/usr/bin/env python3
"""Times vantory-scan against the syscall floor and the usual disk-usage tools
on the same trees, in both of its measures, and checks that its totals are exact.

For every tree and every CPU setting (all cores, 2 cores with taskset -c 0,1,
one thread; --settings picks some) each tool gets one untimed warm-up run, then
--runs timed runs; the median wall time and the peak resident memory
(/usr/bin/time -v) are printed, with vantory-scan's time in each measure as a
ratio of each peer's, and its disk-usage time as a ratio of its file-size time.
Then the stored result of each measure: bytes per node, write and read times.

Exactness: vantory-scan's total and its first-level folder sizes must equal
the sum of the regular files' logical sizes found by an independent walk
(os.scandir, links not followed: a link to a file counts nothing, a link to a
folder is an empty folder) and, for generated trees, the manifest's
file_bytes_apparent. With --disk-usage its total must equal du -s -x -B1's
du, ncdu and gdu are speed peers.

The trees and the tools folder (gen_tree.py, floor.c) are arguments; keep
generated trees outside the repository.

Usage:
  bench/scan_bench.py --tools DIR --binary build/vantory-scan --tree TREE [--tree /usr]
  bench/scan_bench.py ... --cold  # caches emptied before each timed run (root)
  bench/scan_bench.py --tools DIR --generate TREE [--files 5000000]  # makes TREE once (gen_tree.py --no-data)
  bench/scan_bench.py --tools DIR --big-folder FOLDER  # one folder of 1,000,000 files
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# gen_tree.py and floor.c: --tools, else $VANTORY_BENCH_TOOLS, else ../shared/bench beside the repository.
DEFAULT_TOOLS = os.environ.get("VANTORY_BENCH_TOOLS") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "bench")


def build_floor(source):
    out = os.path.join(tempfile.gettempdir(), "vantory-bench-floor")
    if not os.path.exists(out) or os.path.getmtime(out) < os.path.getmtime(source):
        subprocess.run(["cc", "-O2", "-pthread", "-o", out, source], check=True)
    return out


def drop_caches():
    """Empties the page, dentry and inode caches (root only), for a cold run."""
    subprocess.run(["sync"], check=True)
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("3\n")


def timed(command, cpus, cold=False):
    """One run: (wall seconds, peak RSS in KB, stdout)."""
    if cold:
        drop_caches()
    prefix = ["taskset", "-c", cpus] if cpus else []
    full = ["/usr/bin/time", "-v"] + prefix + command
    start = time.perf_counter()
    done = subprocess.run(full, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(command), done.returncode, done.stderr[-400:]))
    rss = 0
    for line in done.stderr.decode(errors="replace").splitlines():
        if "Maximum resident set size" in line:
            rss = int(line.split(":")[1])
    return seconds, rss, done.stdout


def independent_walk(root):
    """(total, {first-level folder: bytes}, files, folders) of regular files' logical sizes."""
    root_dev = os.stat(root).st_dev
    firsts = {}
    total = files = folders = 0
    stack = [(root, None)]
    while stack:
        path, first = stack.pop()
        try:
            entries = list(os.scandir(path))
        except OSError:
            continue
        for e in entries:
            try:
                if e.is_symlink():
                    if e.is_dir(follow_symlinks=True):
                        folders += 1
                        if first is None:
                            firsts.setdefault(e.name, 0)
                    continue
                st = e.stat(follow_symlinks=False)
            except OSError:
                continue
            if e.is_dir(follow_symlinks=False):
                folders += 1
                key = first if first is not None else e.name
                firsts.setdefault(key, 0)
                if st.st_dev == root_dev:
                    stack.append((e.path, key))
            else:
                files += 1
                size = st.st_size if e.is_file(follow_symlinks=False) else 0
                total += size
                if first is not None:
                    firsts[first] += size
    return total, firsts, files, folders


def check_exact(binary, tree):
    out = subprocess.run([binary, "--json", tree], check=True, stdout=subprocess.PIPE).stdout
    result = json.loads(out)
    total, firsts, files, folders = independent_walk(tree)
    problems = []
    if result["total"] != total:
        problems.append("total %d, independent walk %d" % (result["total"], total))
    for child in result["children"]:
        if child["isFolder"] and child["bytes"] != firsts.get(child["name"], -1):
            problems.append("%s: %d, independent walk %s" % (child["name"], child["bytes"], firsts.get(child["name"])))
    if (result["files"], result["folders"]) != (files, folders):
        problems.append("files/folders %d/%d, independent walk %d/%d" % (result["files"], result["folders"], files, folders))
    manifest = tree.rstrip("/") + ".manifest.json"
    if os.path.exists(manifest):
        with open(manifest) as f:
            m = json.load(f)
        if result["total"] != m["file_bytes_apparent"]:
            problems.append("total %d, manifest %d" % (result["total"], m["file_bytes_apparent"]))
        if result["files"] != m["files"]:
            problems.append("files %d, manifest %d" % (result["files"], m["files"]))
    entries = result["files"] + result["folders"]
    print("exactness on %s: %s (total %d bytes, %d entries)" %
          (tree, "OK" if not problems else "MISMATCH", result["total"], entries))
    for p in problems:
        print("   ", p)
    return entries, not problems


def check_disk_usage(binary, tree):
    """vantory-scan --disk-usage's total against du -s -x -B1's."""
    ours = json.loads(subprocess.run([binary, "--json", "--top", "0", "--disk-usage", tree], check=True,
                                     stdout=subprocess.PIPE).stdout)["total"]
    du = int(subprocess.run(["du", "-s", "-x", "-B1", tree], check=True, stdout=subprocess.PIPE).stdout.split()[0])
    print("disk usage on %s: %s (vantory-scan --disk-usage %d bytes, du -s -x -B1 %d bytes)" %
          (tree, "OK" if ours == du else "MISMATCH", ours, du))
    return ours == du


def settings(cores, wanted):
    every = {"all": ("all %d cores" % cores, None, cores), "2": ("2 cores", "0,1", 2), "1": ("1 thread", "0", 1)}
    return [every[w] for w in wanted]


def bench_tree(binary, floor, tree, runs, peers_ok, wanted, measures, cold=False):
    entries, exact = check_exact(binary, tree)
    if "disk-usage" in measures:
        exact &= check_disk_usage(binary, tree)
    cores = len(os.sched_getaffinity(0))
    for label, cpus, threads in settings(cores, wanted):
        print("  (%s: load average %s)" % (label, " ".join("%.1f" % l for l in os.getloadavg())), flush=True)
        ours = []
        if "file-size" in measures:
            # --top keeps the printing of a huge first level out of the timing.
            ours.append(("vantory-scan", [binary, "--json", "--top", "10", "--threads", str(threads), tree]))
        if "disk-usage" in measures:
            ours.append(("vantory-scan --disk-usage",
                         [binary, "--json", "--top", "10", "--disk-usage", "--threads", str(threads), tree]))
        tools = ours + [
            ("floor -T", [floor, "-T", "-t", str(threads), tree]),
            ("floor", [floor, "-t", str(threads), tree]),
            ("gdu -n -p", ["gdu", "-n", "-p", tree]),
        ]
        if threads != 2:
            tools += [("ncdu -0 -o /dev/null", ["ncdu", "-0", "-o", "/dev/null", tree]),
                      ("du -s -b --apparent-size", ["du", "-s", "-b", "--apparent-size", tree]),
                      ("du -s -x -B1", ["du", "-s", "-x", "-B1", tree])]
        tools = [(name, command) for name, command in tools
                 if (shutil.which(command[0]) or os.path.exists(command[0])) and
                 (peers_ok or not name.startswith(("gdu", "ncdu", "du")))]
        # Run by run, every tool once in turn: on a shared machine the load
        # changes by the second, and taking turns gives each tool the same share.
        if not cold:
            for _, command in tools:
                timed(command, cpus)  # warm cache, untimed
        times = {name: [] for name, _ in tools}
        for _ in range(runs):
            for name, command in tools:
                times[name].append(timed(command, cpus, cold)[:2])
        rows = [(name, statistics.median(t for t, _ in times[name]), max(r for _, r in times[name]))
                for name, _ in tools]
        print("\n%s, %s, %s cache (%d entries, median of %d):" %
              (tree, label, "cold" if cold else "warm", entries, runs))
        mine = [(name, seconds) for name, seconds, _ in rows[:len(ours)]]
        for name, seconds, rss in rows:
            if name.startswith("vantory-scan"):
                ratio = ""
                if name != mine[0][0]:
                    ratio = "= %.3f x %s" % (seconds / mine[0][1], mine[0][0])
            else:
                ratio = "  ".join("%s = %.2f x" % ("vantory" if n == "vantory-scan" else "--disk-usage", t / seconds)
                                  for n, t in mine)
            print("  %-26s %8.3f s %9.0f entries/s %8.1f MB %6.1f B/entry  %s" %
                  (name, seconds, entries / seconds, rss / 1024, rss * 1024 / max(entries, 1), ratio), flush=True)
        rates = {name: entries / seconds for name, seconds, _ in rows}
        if "floor -T" in rates:
            print("  entries/s (%s, %s cache): %s" % (label, "cold" if cold else "warm", "  ".join(
                "%s %.0f = %.2f x floor -T" % (name, rates[name], rates[name] / rates["floor -T"])
                for name, _ in mine)), flush=True)
    return exact


def archive_figures(binary, tree, runs, measures, folder):
    """The stored result of each measure: bytes per node, write and read times (medians)."""
    os.makedirs(folder, exist_ok=True)
    for measure in measures:
        path = os.path.join(folder, "scan-bench-%s.archive" % measure)
        extra = ["--disk-usage"] if measure == "disk-usage" else []
        writes, reads = [], []
        nodes = 0
        for _ in range(runs):
            out = json.loads(subprocess.run([binary, "--json", "--top", "0", "--archive", path] + extra + [tree],
                                            check=True, stdout=subprocess.PIPE).stdout)
            writes.append(out["archiveSeconds"])
            nodes = out["files"] + out["folders"] + 1
        for _ in range(runs):
            out = json.loads(subprocess.run([binary, "--json", "--top", "0", "--read", path], check=True,
                                            stdout=subprocess.PIPE).stdout)
            reads.append(out["seconds"])
        size = os.path.getsize(path)
        print("  stored result, %-10s %8.1f MB %5.1f B/node  write %.3f s  read %.3f s (median of %d)" %
              (measure, size / 1e6, size / nodes, statistics.median(writes), statistics.median(reads), runs))
        os.unlink(path)


def make_big_folder(path, count=1_000_000):
    os.makedirs(path, exist_ok=True)
    fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
    for i in range(count):
        name = "entry-%07d" % i
        try:
            f = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644, dir_fd=fd)
        except FileExistsError:
            continue
        os.ftruncate(f, i % 4096)
        os.close(f)
    os.close(fd)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=os.path.join(os.path.dirname(__file__), "..", "build", "vantory-scan"))
    parser.add_argument("--tools", default=DEFAULT_TOOLS, help="folder of gen_tree.py and floor.c")
    parser.add_argument("--tree", action="append", default=[])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--generate", metavar="DIR", help="make DIR with gen_tree.py --no-data first")
    parser.add_argument("--files", type=int, help="files of the generated tree (gen_tree.py's default otherwise)")
    parser.add_argument("--big-folder", metavar="DIR", help="make DIR holding 1,000,000 files and bench it")
    parser.add_argument("--no-peers", action="store_true", help="time only vantory-scan and the floor")
    parser.add_argument("--settings", default="all,2,1", help="CPU settings: all, 2, 1 (comma-separated)")
    parser.add_argument("--cold", action="store_true",
                        help="empty the kernel's caches before every timed run (root only); no warm-up run")
    parser.add_argument("--measure", choices=["file-size", "disk-usage", "both"], default="both")
    parser.add_argument("--archive-folder", metavar="DIR",
                        help="also time the stored result, written to DIR (on the disk it would live on)")
    args = parser.parse_args()

    binary = os.path.abspath(args.binary)
    tools = os.path.abspath(args.tools)
    floor = build_floor(os.path.join(tools, "floor.c"))
    measures = ["file-size", "disk-usage"] if args.measure == "both" else [args.measure]
    wanted = [w for w in args.settings.split(",") if w]
    print("cores: %d (affinity), %d online; runs: %d; load average %s" %
          (len(os.sched_getaffinity(0)), os.cpu_count(), args.runs, " ".join("%.1f" % l for l in os.getloadavg())))
    trees = list(args.tree)
    if args.generate:
        if not os.path.exists(args.generate):
            command = [sys.executable, os.path.join(tools, "gen_tree.py"), "--no-data"]
            if args.files:
                command += ["--files", str(args.files)]
            subprocess.run(command + [args.generate], check=True)
        trees.append(args.generate)
    if args.big_folder:
        make_big_folder(args.big_folder)
        trees.append(args.big_folder)
    if not trees:
        parser.error("give --tree DIR (or --generate DIR)")
    exact = True
    for tree in trees:
        exact &= bench_tree(binary, floor, tree, args.runs, not args.no_peers, wanted, measures, args.cold)
        if args.archive_folder:
            archive_figures(binary, tree, args.runs, measures, args.archive_folder)
    return 0 if exact else 1


if __name__ == "__main__":
    sys.exit(main())
