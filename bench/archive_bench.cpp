// Archive benchmark: scans a folder into a tree once, then times saving the
// tree (crash-safe, synced to disk) and reading it back, and reports the file
// size per node. Usage: archive_bench FOLDER [ARCHIVE_PATH] [REPETITIONS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "scan/VNTThreadedScanner.h"
#include "scan/VNTTreeArchive.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Walks the tree with its own stack rather than by recursion, so a deep folder chain cannot
// exhaust the call stack. The root counts as 1 and every other node is counted once, by its
// parent: a root holding one file and a folder of two files gives 1 + 2 + 2 = 5.
uint64_t countNodes(const VNTFileContainer& root)
{
    uint64_t nodes = 1;
    std::vector<const VNTFileContainer*> todo = {&root};
    while (!todo.empty()) {
        const VNTFileContainer* c = todo.back();
        todo.pop_back();
        nodes += c->subitems().size();
        for (const VNTFileItem* child : c->subitems())
            if (child->isContainer())
                todo.push_back(child->asContainer());
    }
    return nodes;
}

// Takes its vector by value, so sorting leaves the caller's order alone. An even count yields the
// upper of the two middle values (index 2 of 4), and the vector must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [ARCHIVE_PATH] [REPETITIONS]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::string archive = argc > 2 ? argv[2] : "/tmp/vantory-archive-bench.archive";
    // atoi gives 0 for text that is no number; raising that to 1 keeps both timing vectors filled
    // for median() and min_element.
    const int repetitions = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

    auto start = Clock::now();
    VNTThreadedScanner scanner;
    auto root = scanner.scanRootFolder(folder);
    // The wait comes before the clock is read and the tree is walked, so the scan time covers the
    // whole scan and the count sees the full tree.
    scanner.waitUntilFinished();
    const double scanSeconds = secondsSince(start);
    const uint64_t nodes = countNodes(*root);
    std::printf("tree: %llu nodes, %llu bytes in files (scan %.2f s)\n", static_cast<unsigned long long>(nodes),
                static_cast<unsigned long long>(root->valueOfSubitems()), scanSeconds);

    std::vector<double> writes, reads;
    for (int i = 0; i < repetitions; ++i) {
        std::string error;
        start = Clock::now();
        if (!VNTTreeArchive::writeRootToFile(*root, archive, &error)) {
            std::fprintf(stderr, "write failed: %s\n", error.c_str());
            return 1;
        }
        writes.push_back(secondsSince(start));
        start = Clock::now();
        auto read = VNTTreeArchive::readRootFromFile(archive, &error);
        // The time is taken before the comparison below, whose walk over the tree would otherwise
        // count as reading. The file was written a moment ago, so the page cache may serve it.
        reads.push_back(secondsSince(start));
        // The null test has to come first, as the other two dereference the result. Equal here
        // means the same byte total and the same node count.
        if (!read || read->valueOfSubitems() != root->valueOfSubitems() || countNodes(*read) != nodes) {
            std::fprintf(stderr, "read back a different tree: %s\n", error.c_str());
            return 1;
        }
    }
    struct stat st {};
    ::stat(archive.c_str(), &st);
    std::printf("archive: %lld bytes, %.2f bytes per node\n", static_cast<long long>(st.st_size),
                static_cast<double>(st.st_size) / static_cast<double>(nodes));
    std::printf("write (synced): median %.3f s, best %.3f s over %d runs\n", median(writes),
                *std::min_element(writes.begin(), writes.end()), repetitions);
    std::printf("read:           median %.3f s, best %.3f s over %d runs\n", median(reads),
                *std::min_element(reads.begin(), reads.end()), repetitions);
    return 0;
}
