// Refreshing one folder against scanning the whole result again: scans
// FOLDER once (warm caches), then times, as the median of RUNS runs, a full
// rescan, the refresh of a small folder three levels down, and the refresh
// of the largest first-level folder (each the folder's scan plus the copy
// of the whole tree with the new subtree in place), and the copy alone.
// Prints the core count, the figures and the ratios.
//
// Usage: folder_refresh FOLDER [RUNS]
#include "scan/VNTFolderRefresh.h"
#include "scan/VNTThreadedScanner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double medianMillis(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::shared_ptr<VNTFileContainer> scan(const std::string& path)
{
    VNTThreadedScanner scanner;
    auto root = scanner.scanRootFolder(path);
    scanner.waitUntilFinished();
    return root;
}

uint64_t entries(const VNTFileContainer& folder)
{
    uint64_t count = 0;
    std::vector<const VNTFileContainer*> stack{&folder};
    while (!stack.empty()) {
        const VNTFileContainer* at = stack.back();
        stack.pop_back();
        for (const VNTFileItem* child : at->subitems()) {
            ++count;
            if (const VNTFileContainer* sub = child->asContainer())
                stack.push_back(sub);
        }
    }
    return count;
}

// The names of a folder `depth` levels down, always into the first sub-folder.
std::vector<std::string> smallFolder(const VNTFileContainer& root, int depth)
{
    std::vector<std::string> names;
    const VNTFileContainer* at = &root;
    for (int d = 0; d < depth; ++d) {
        const VNTFileContainer* next = nullptr;
        for (const VNTFileItem* child : at->subitems())
            if ((next = child->asContainer()))
                break;
        if (!next)
            break;
        names.emplace_back(next->itemName());
        at = next;
    }
    return names;
}

std::vector<std::string> largestFirstLevel(const VNTFileContainer& root)
{
    const VNTFileContainer* best = nullptr;
    for (const VNTFileItem* child : root.subitems())
        if (const VNTFileContainer* sub = child->asContainer())
            if (!best || entries(*sub) > entries(*best))
                best = sub;
    return best ? std::vector<std::string>{std::string(best->itemName())} : std::vector<std::string>{};
}

const VNTFileContainer* reach(const VNTFileContainer& root, const std::vector<std::string>& names)
{
    const VNTFileContainer* at = &root;
    for (const std::string& name : names) {
        const VNTFileContainer* next = nullptr;
        for (const VNTFileItem* child : at->subitems())
            if (child->itemName() == name && (next = child->asContainer()))
                break;
        if (!next)
            return nullptr;
        at = next;
    }
    return at;
}

std::string joined(const std::vector<std::string>& names)
{
    std::string path;
    for (const std::string& name : names)
        path += "/" + name;
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: folder_refresh FOLDER [RUNS]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    auto root = scan(folder);
    if (!root)
        return 1;
    std::printf("folder: %s, %llu entries; cores: %u\n", folder.c_str(),
                static_cast<unsigned long long>(entries(*root)), std::thread::hardware_concurrency());
    if (std::FILE* load = std::fopen("/proc/loadavg", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, load))
            std::printf("load average: %s", line);
        std::fclose(load);
    }

    const double full = medianMillis(runs, [&] { (void)scan(folder); });
    std::printf("%-44s %10.1f ms\n", "full rescan", full);
    for (const auto& names : {smallFolder(*root, 3), largestFirstLevel(*root)}) {
        const VNTFileContainer* target = reach(*root, names);
        if (names.empty() || !target)
            continue;
        const double refresh = medianMillis(runs, [&] {
            VNTFolderRefresh refresher;
            (void)refresher.refresh(root, names);
        });
        const double copy = medianMillis(runs, [&] { (void)VNTFolderRefresh::splice(*root, names, target); });
        std::printf("refresh %-36s %10.1f ms  (%llu entries; copy of the tree alone %.1f ms) full/refresh %.1fx\n",
                    joined(names).c_str(), refresh, static_cast<unsigned long long>(entries(*target)), copy,
                    full / refresh);
    }
    return 0;
}
