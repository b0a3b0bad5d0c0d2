// Pruned results for file servers. Three commands:
//
//   pruned_result generate OUT [ENTRIES] [BELOW]
//       writes the result of a synthetic tree of ENTRIES entries (default
//       10^8: 1% folders, the rest files of log-normal sizes) pruned at BELOW
//       bytes (default 1 MB = 1,000,000) straight to the archive OUT: only the
//       folders, the large files and one gathered entry per folder are ever in
//       memory, and no file is made on disk;
//   pruned_result scan FOLDER OUT [BELOW]
//       scans FOLDER and writes its result, pruned at BELOW when given;
//   pruned_result load FILE
//       reads a stored result as the window does and prints the time, this
//       process's peak resident memory and the file's size.
//
// bench/pruned_result.sh runs them and prints the figures.
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "scan/VNTThreadedScanner.h"
#include "scan/VNTTreeArchive.h"
#include "scan/VNTTreePruner.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// splitmix64: the same figures on every run.
struct Random {
    uint64_t state;
    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return double(next() >> 11) * 0x1.0p-53 + 0x1.0p-54; }
    double normal() { return std::sqrt(-2 * std::log(uniform())) * std::cos(6.283185307179586 * uniform()); }
};

struct Counts {
    uint64_t files = 0, folders = 0, nodes = 1, bytes = 0;
};

void countTree(const VNTFileContainer& root, Counts& counts)
{
    std::vector<const VNTFileContainer*> todo{&root};
    while (!todo.empty()) {
        const VNTFileContainer* folder = todo.back();
        todo.pop_back();
        counts.nodes += folder->subitems().size();
        for (const VNTFileItem* child : folder->subitems()) {
            if (const VNTFileContainer* sub = child->asContainer()) {
                ++counts.folders;
                todo.push_back(sub);
            } else {
                counts.files += child->fileCount();
            }
        }
    }
    counts.bytes = root.valueOfSubitems();
}

uint64_t fileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

int generate(const std::string& out, uint64_t entries, uint64_t below)
{
    const auto start = Clock::now();
    Random random{1};
    const uint64_t folders = std::max<uint64_t>(1, entries / 100);
    const uint64_t files = entries - folders - 1; // and the root
    auto root = VNTFileContainer::make("/srv/files", 0);
    root->setScanHost("fileserver.example");
    root->setPrunedBelow(below);

    // The folders first, breadth first with 1 to 20 sub-folders each, then
    // the files spread over them with a skewed count per folder.
    std::vector<VNTFileContainer*> all{root.get()};
    all.reserve(folders + 1);
    for (std::size_t at = 0; all.size() <= folders; ++at) {
        const uint64_t want = 1 + random.next() % 20;
        for (uint64_t i = 0; i < want && all.size() <= folders; ++i)
            all.push_back(all[at]->appendContainer("dir-" + std::to_string(all.size()), 0));
    }
    uint64_t placed = 0, kept = 0;
    const double perFolder = double(files) / double(all.size());
    char name[32];
    for (std::size_t i = 0; i < all.size(); ++i) {
        uint64_t count = i + 1 == all.size() ? files - placed
                                             : std::min<uint64_t>(files - placed, uint64_t(-std::log(random.uniform()) * perFolder));
        placed += count;
        uint64_t smallCount = 0, smallBytes = 0;
        for (uint64_t f = 0; f < count; ++f) {
            // Median 8 KiB, a few percent of a megabyte or more.
            const auto size = uint64_t(std::exp(9.0 + 2.5 * random.normal()));
            if (size < below) {
                ++smallCount;
                smallBytes += size;
            } else {
                std::snprintf(name, sizeof name, "file-%" PRIu64 ".bin", f);
                all[i]->appendItem(name, size);
                ++kept;
            }
        }
        if (smallCount > 1)
            all[i]->appendGathered(smallCount, smallBytes);
        else if (smallCount == 1)
            all[i]->appendItem("file-small.bin", smallBytes);
    }
    const double built = secondsSince(start);
    std::string error;
    const auto writing = Clock::now();
    if (!VNTTreeArchive::writeRootToFile(*root, out, &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", out.c_str(), error.c_str());
        return 1;
    }
    Counts counts;
    countTree(*root, counts);
    std::printf("generated: %" PRIu64 " entries (%" PRIu64 " files, %" PRIu64 " folders) pruned below %" PRIu64
                " bytes into %" PRIu64 " nodes, %" PRIu64 " bytes; built in %.2f s, written in %.2f s\n",
                counts.files + counts.folders + 1, counts.files, counts.folders, below, counts.nodes, counts.bytes, built,
                secondsSince(writing));
    return 0;
}

int scan(const std::string& folder, const std::string& out, uint64_t below)
{
    const auto start = Clock::now();
    VNTThreadedScanner scanner;
    auto root = scanner.scanRootFolder(folder);
    scanner.waitUntilFinished();
    const double scanned = secondsSince(start);
    if (below)
        root = VNTTreePruner::prune(*root, below);
    std::string error;
    if (!VNTTreeArchive::writeRootToFile(*root, out, &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", out.c_str(), error.c_str());
        return 1;
    }
    Counts counts;
    countTree(*root, counts);
    std::printf("scanned: %" PRIu64 " entries (%" PRIu64 " files, %" PRIu64 " folders) in %.2f s, %s into %" PRIu64
                " nodes\n",
                counts.files + counts.folders + 1, counts.files, counts.folders, scanned,
                below ? ("pruned below " + std::to_string(below)).c_str() : "not pruned", counts.nodes);
    return 0;
}

int load(const std::string& path)
{
    const auto start = Clock::now();
    std::string error;
    auto root = VNTTreeArchive::readRootFromFile(path, &error);
    if (!root) {
        std::fprintf(stderr, "cannot read %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    // The window's first look: the total and the top level's rows.
    const uint64_t total = root->valueOfSubitems();
    uint64_t rows = 0;
    for (const VNTFileItem* child : root->subitems())
        rows += child->isContainer() ? child->asContainer()->valueOfSubitems() > 0 : 1;
    const double seconds = secondsSince(start);
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    Counts counts;
    countTree(*root, counts);
    std::printf("load: %.2f s, resident %.0f MB, file %.1f MB, %" PRIu64 " nodes for %" PRIu64
                " entries, total %" PRIu64 " bytes%s\n",
                seconds, double(usage.ru_maxrss) / 1024.0, double(fileSize(path)) / 1e6, counts.nodes,
                counts.files + counts.folders + 1, total, root->prunedBelow() ? ", pruned" : "");
    (void)rows;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "generate" && argc >= 3)
        return generate(argv[2], argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 100'000'000ull,
                        argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1'000'000ull);
    if (command == "scan" && argc >= 4)
        return scan(argv[2], argv[3], argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 0);
    if (command == "load" && argc == 3)
        return load(argv[2]);
    std::fprintf(stderr,
                 "usage: %s generate OUT [ENTRIES] [BELOW]\n"
                 "       %s scan FOLDER OUT [BELOW]\n"
                 "       %s load FILE\n",
                 argv[0], argv[0], argv[0]);
    return 2;
}
