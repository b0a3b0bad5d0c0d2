// How long a thread that wakes every millisecond, as a window's thread does,
// waits for a core while a scan runs, and what each way of scheduling the
// scan's threads costs the scan. Settings alternate run by run, so that the
// changing load of a shared machine falls on each alike; medians are printed.
//
//   main_thread_wait TREE RUNS SETTING...
//   SETTING: normal | lowered | batch | idle | leave-core (normal, one thread fewer than cores)
//            | none (no scan: the ticks alone for a second, to show the waits the
//            rest of the machine causes)
//
// Longest wait: the most run-queue delay (/proc/thread-self/schedstat) the
// ticking thread had in one tick, that is time it was ready but not running;
// longest gap: the longest time between two ticks, less the 1 ms sleep.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sched.h>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "scan/VNTThreadedScanner.h"

namespace {

struct Run {
    double seconds = 0;
    double longestWaitMs = 0;
    double longestGapMs = 0;
    uint64_t entries = 0;
};

double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Run-queue delay of this thread so far, in nanoseconds.
uint64_t runDelay(int fd)
{
    char text[128];
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return 0;
    text[n] = 0;
    unsigned long long running = 0, waiting = 0;
    std::sscanf(text, "%llu %llu", &running, &waiting);
    return waiting;
}

unsigned cores()
{
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? unsigned(CPU_COUNT(&set)) : 1;
}

Run scanOnce(const std::string& tree, const std::string& setting)
{
    const unsigned threads = setting == "leave-core" ? std::max(1u, cores() - 1) : 0;
    VNTThreadedScanner scanner(threads);
    if (setting == "lowered")
        scanner.setWorkerPriority(VNTWorkerPriority::Lowered);
    else if (setting == "batch")
        scanner.setWorkerPriority(VNTWorkerPriority::Batch);
    else if (setting == "idle")
        scanner.setWorkerPriority(VNTWorkerPriority::Idle);

    const int stat = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    Run run;
    const double start = now();
    // The window starts scans from a thread of its own; so does this.
    const bool scan = setting != "none";
    std::thread starter([&] {
        if (scan)
            scanner.scanRootFolder(tree);
    });
    double last = now();
    uint64_t delay = runDelay(stat);
    const timespec tick{0, 1000000};
    bool started = false;
    for (;;) {
        clock_nanosleep(CLOCK_MONOTONIC, 0, &tick, nullptr);
        const double t = now();
        const uint64_t d = runDelay(stat);
        run.longestGapMs = std::max(run.longestGapMs, (t - last) * 1e3 - 1.0);
        run.longestWaitMs = std::max(run.longestWaitMs, (d - delay) / 1e6);
        last = t;
        delay = d;
        if (!started) {
            started = scanner.scanInProgress();
            if (!started && starter.joinable()) {
                starter.join();
                started = true;
            }
        }
        if (started && (scan ? !scanner.scanInProgress() : t - start >= 1.0))
            break;
    }
    if (starter.joinable())
        starter.join();
    scanner.waitUntilFinished();
    run.seconds = now() - start;
    run.entries = scanner.progress().entries;
    close(stat);
    return run;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s TREE RUNS normal|lowered|batch|idle|leave-core|none...\n", argv[0]);
        return 2;
    }
    const std::string tree = argv[1];
    const int runs = std::atoi(argv[2]);
    std::vector<std::string> settings(argv + 3, argv + argc);
    std::map<std::string, std::vector<Run>> results;
    for (const std::string& s : settings)
        scanOnce(tree, s); // warm the cache, untimed
    for (int r = 0; r < runs; ++r)
        for (const std::string& s : settings)
            results[s].push_back(scanOnce(tree, s));
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("%s, %u cores, median of %d (load average %.1f):\n", tree.c_str(), cores(), runs, load[0]);
    double normalSeconds = 0;
    for (const std::string& s : settings) {
        std::vector<double> seconds, waits, gaps;
        for (const Run& r : results[s]) {
            seconds.push_back(r.seconds);
            waits.push_back(r.longestWaitMs);
            gaps.push_back(r.longestGapMs);
        }
        const double sec = median(seconds);
        if (s == settings.front())
            normalSeconds = sec;
        std::printf("  %-10s scan %7.3f s (%.3f x %s, %.0f entries/s)  longest main-thread wait %6.2f ms "
                    "(worst %6.2f)  longest gap %6.2f ms (worst %6.2f)\n",
                    s.c_str(), sec, sec / normalSeconds, settings.front().c_str(),
                    results[s].front().entries / sec, median(waits), *std::max_element(waits.begin(), waits.end()),
                    median(gaps), *std::max_element(gaps.begin(), gaps.end()));
    }
    return 0;
}
