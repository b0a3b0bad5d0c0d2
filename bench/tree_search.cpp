// Search over a large scan result: builds a synthetic tree of ENTRIES
// entries in memory (default 5,400,122, the size of gen_tree.py's tree of
// 5,000,000 files) in a home-folder shape (a skewed split of folders, names
// made of words, some with spaces and non-ASCII letters, sizes spread over
// six orders), then times VNTTreeFilter for a table of queries: the time
// from a query to its finished filtered tree, which is what the search
// field waits for after the last keystroke. Prints the core count, the
// median and worst of RUNS runs per query, and the matches; last, the copy of
// the whole tree that a refresh of one folder makes.
//
// Usage: tree_search [ENTRIES] [RUNS] [THREADS]
#include "scan/VNTFolderRefresh.h"
#include "scan/VNTSearchQuery.h"
#include "scan/VNTTreeFilter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "report", "summary", "draft", "final",
                              "notes", "budget", "invoice", "photo", "Ärger", "résumé", "index", "module",
                              "cache", "build", "object", "test", "data", "Привет", "source", "image"};
const char* const kExtensions[] = {".txt", ".jpg", ".pdf", ".js", ".o", ".png", ".json", ".c", ".h", ""};

struct Random {
    uint64_t state;
    uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
};

std::string makeName(Random& random, bool folder)
{
    std::string name = kWords[random.below(std::size(kWords))];
    if (random.below(4) == 0)
        name += random.below(2) ? " " : "_";
    if (random.below(2))
        name += kWords[random.below(std::size(kWords))];
    name += "-" + std::to_string(random.below(100000));
    if (!folder)
        name += kExtensions[random.below(std::size(kExtensions))];
    return name;
}

// Folders of 1 to 40 files and up to 6 sub-folders, filled breadth first
// until `entries` entries exist (the root not counted).
std::shared_ptr<VNTFileContainer> makeTree(std::size_t entries)
{
    Random random{0x9E3779B97F4A7C15ull};
    auto root = VNTFileContainer::make("/bench/home", 0);
    std::vector<VNTFileContainer*> queue{root.get()};
    std::size_t made = 0;
    for (std::size_t at = 0; made < entries; ++at) {
        VNTFileContainer* folder = queue[at % queue.size()];
        const std::size_t files = 1 + random.below(40);
        for (std::size_t i = 0; i < files && made < entries; ++i, ++made) {
            const uint64_t size = uint64_t(1) << random.below(31);
            folder->appendItem(makeName(random, false), size + random.below(1000));
        }
        const std::size_t folders = random.below(7);
        for (std::size_t i = 0; i < folders && made < entries; ++i, ++made)
            queue.push_back(folder->appendContainer(makeName(random, true), 0));
    }
    root->valueOfSubitems();
    return root;
}

double millisSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const std::size_t entries = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 5'400'122;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
    const unsigned threads = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 0;

    const auto build = Clock::now();
    const auto tree = makeTree(entries);
    std::printf("tree: %zu entries in memory, built in %.0f ms\n", entries, millisSince(build));
    std::printf("cores: %u, filter threads: %s\n", std::thread::hardware_concurrency(),
                threads ? std::to_string(threads).c_str() : "one per core");
    // Other work on the machine slows the threads down: say how much there was.
    if (std::FILE* load = std::fopen("/proc/loadavg", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, load))
            std::printf("load average: %s", line);
        std::fclose(load);
    }

    const char* const queries[] = {"r",     "re",     "rep",  "report", "xyz-none", "*.pdf",
                                   "photo*", "ärger", ">1G",  "<10M",   "*"};
    std::printf("%-10s %10s %10s %12s\n", "query", "median ms", "worst ms", "matches");
    double worstMedian = 0;
    for (const char* text : queries) {
        const VNTSearchQuery query = VNTSearchQuery::parse(text);
        std::vector<double> times;
        uint64_t matches = 0;
        for (int i = 0; i < runs; ++i) {
            const auto start = Clock::now();
            VNTTreeFilter::Result result = VNTTreeFilter::filter(*tree, query, threads);
            times.push_back(millisSince(start));
            matches = result.matches;
            // Freed outside the timing: the section frees trees off the main thread.
            result.tree.reset();
        }
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        worstMedian = std::max(worstMedian, median);
        std::printf("%-10s %10.1f %10.1f %12llu\n", text, median, times.back(),
                    static_cast<unsigned long long>(matches));
    }
    std::printf("slowest median: %.1f ms (goal: at most 100 ms after the last keystroke)\n", worstMedian);

    // What a refresh adds to the scan of its folder on a tree this size: the
    // copy of the whole tree with the new subtree in place.
    const VNTFileItem* first = nullptr;
    for (const VNTFileItem* child : tree->subitems())
        if ((first = child->asContainer() ? child : nullptr))
            break;
    if (first) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            const auto start = Clock::now();
            auto copy = VNTFolderRefresh::splice(*tree, {std::string(first->itemName())}, first);
            times.push_back(millisSince(start));
            copy.reset();
        }
        std::sort(times.begin(), times.end());
        std::printf("refresh's copy of the whole tree: median %.1f ms, worst %.1f ms\n", times[times.size() / 2],
                    times.back());
    }
    return 0;
}
