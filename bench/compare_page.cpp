// How long the comparison page holds the main thread, and how soon it shows
// two results of a 1,000,000-file tree (or as many files as given) after
// the choice: reading both result files, comparing them and building the
// top level, then drilling into a folder of 100,000 entries, sorting it
// both ways and going Back. A 1 ms timer on the main thread measures the
// longest gap between its ticks, as in folder_rows; "shown" is when the
// new rows are on screen.

#include "folders/TALVENComparePage.h"
#include "platform/Threads.h"
#include "scan/VNTTreeArchive.h"
#include "scan/VNTTreeStorage.h"
#include "bench/MainThreadStalls.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

using vantory::bench::spinFor;
using vantory::bench::spinUntil;
using vantory::bench::StallMeter;

using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A home-folder shape with `files` files in all: 12 folders of nested
// sub-folders of 50 files each, and "big" with `bigFolder` files directly.
// The later scan (`later`): every third file grown, every seventeenth gone,
// one new file in every sub-folder and in "big" one per hundred.
std::shared_ptr<VNTFileContainer> makeTree(std::size_t files, std::size_t bigFolder, bool later)
{
    auto root = VNTFileContainer::make("/bench/home", 0);
    VNTFileContainer* big = root->appendContainer("big", 0);
    big->reserveSubitems(bigFolder + bigFolder / 100);
    for (std::size_t i = 0; i < bigFolder; ++i) {
        if (later && i % 17 == 0)
            continue;
        const uint64_t size = 1000 + (i * 104729) % 5000000;
        big->appendItem("file-" + std::to_string(i * 7919 % bigFolder) + ".dat", later && i % 3 == 0 ? size * 2 : size);
        if (later && i % 100 == 0)
            big->appendItem("new-" + std::to_string(i) + ".dat", 4096);
    }
    std::size_t left = files - bigFolder;
    for (int f = 0; f < 12 && left > 0; ++f) {
        VNTFileContainer* top = root->appendContainer("folder-" + std::to_string(f), 0);
        const std::size_t share = (f == 11) ? left : std::min(left, (files - bigFolder) / 12);
        for (std::size_t made = 0; made < share;) {
            VNTFileContainer* sub = top->appendContainer("sub-" + std::to_string(made), 0);
            for (int i = 0; i < 50 && made < share; ++i, ++made) {
                if (later && made % 17 == 0)
                    continue;
                const uint64_t size = 100 + made % 100000;
                sub->appendItem("item-" + std::to_string(i), later && made % 3 == 0 ? size + 5000 : size);
            }
            if (later)
                sub->appendItem("added", 777);
        }
        left -= share;
    }
    return root;
}

// One action on the page: the time until its rows are on screen, the
// longest main-thread stall meanwhile and one full paint.
void timeAction(const char* what, TALVENComparePage& page, StallMeter& meter, const std::function<void()>& action)
{
    meter.start();
    const auto start = Clock::now();
    action();
    (void)spinUntil([&] { return !page.isBuildingLevel() && !page.isComparing(); }, 600000);
    const double shown = millisSince(start);
    spinFor(20);
    const double stall = meter.stop();
    const double busy = meter.busyInWorst();
    const auto paintStart = Clock::now();
    page.grab();
    const double paint = millisSince(paintStart);
    std::printf("%s: %.1f ms until shown (%zu rows), longest main-thread stall %.1f ms (%.1f ms of it running); "
                "a full paint %.1f ms\n",
                what, shown, page.level().rows().size(), stall, busy, paint);
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::size_t files = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    const std::size_t bigFolder = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 100000;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QTemporaryDir folder;

    auto start = Clock::now();
    std::shared_ptr<VNTFileContainer> before = makeTree(files, bigFolder, false);
    std::shared_ptr<VNTFileContainer> after = makeTree(files, bigFolder, true);
    std::printf("trees: %zu files each, big folder %zu entries, made in %.0f ms\n", files, bigFolder, millisSince(start));
    {
        std::size_t entries = 0, folders = 0;
        std::vector<const VNTFileContainer*> stack{before.get()};
        while (!stack.empty()) {
            const VNTFileContainer* folder = stack.back();
            stack.pop_back();
            ++folders;
            entries += folder->subitems().size();
            for (const VNTFileItem* child : folder->subitems())
                if (const VNTFileContainer* sub = child->asContainer())
                    stack.push_back(sub);
        }
        // Folder identities live in the folder node's former padding: the
        // node sizes (static_asserts in the headers) and so this figure do
        // not change with them.
        std::printf("memory: %zu entries (%zu folders), %.2f bytes per entry for nodes and lists; a folder node %zu "
                    "bytes, a file node %zu bytes, both plus the name\n",
                    entries + 1, folders, double(VNTTreeStorage::of(before.get()).bytesReserved()) / double(entries + 1),
                    sizeof(VNTFileContainer), sizeof(VNTFileItem));
    }
    const std::string beforeFile = folder.filePath(QStringLiteral("before.archive")).toStdString();
    const std::string afterFile = folder.filePath(QStringLiteral("after.archive")).toStdString();
    if (!VNTTreeArchive::writeRootToFile(*before, beforeFile) || !VNTTreeArchive::writeRootToFile(*after, afterFile)) {
        std::fprintf(stderr, "cannot write the result files\n");
        return 1;
    }
    before.reset();
    after.reset();

    start = Clock::now();
    std::shared_ptr<const VNTFileContainer> readBefore = VNTTreeArchive::readRootFromFile(beforeFile);
    std::shared_ptr<const VNTFileContainer> readAfter = VNTTreeArchive::readRootFromFile(afterFile);
    if (!readBefore || !readAfter)
        return 1;
    (void)readBefore->valueOfSubitems();
    (void)readAfter->valueOfSubitems();
    const double reading = millisSince(start);
    std::printf("reading both result files: %.0f ms\n", reading);

    TALVENComparePage page;
    page.resize(1100, 700);
    page.show();
    StallMeter meter;
    spinFor(50);

    timeAction("the comparison of the two trees read (the time beyond reading)", page, meter,
               [&] { page.compareTrees("/bench/home", readBefore, QDateTime::currentDateTime(), readAfter); });
    readBefore.reset();
    readAfter.reset();
    timeAction("the comparison of the two files (reading included)", page, meter, [&] {
        page.compareFiles("/bench/home", {QString::fromStdString(beforeFile), QDateTime::currentDateTime()},
                          {QString::fromStdString(afterFile), QDateTime::currentDateTime()});
    });
    timeAction("drill into big", page, meter, [&] { page.drillDown("big"); });
    timeAction("sort big by name", page, meter, [&] { page.toggleOrder(); });
    timeAction("sort big by change", page, meter, [&] { page.toggleOrder(); });
    timeAction("back to the top", page, meter, [&] { page.drillUp(); });
    timeAction("drill into folder-0", page, meter, [&] { page.drillDown("folder-0"); });
    timeAction("sort folder-0 by name", page, meter, [&] { page.toggleOrder(); });
    timeAction("back to the top", page, meter, [&] { page.drillUp(); });
    timeAction("open the first folder of the own-growth list", page, meter, [&] {
        if (page.ownGrowthList()->count() > 0)
            emit page.ownGrowthList()->itemClicked(page.ownGrowthList()->item(0));
    });
    page.hide();
    (void)waitForBackgroundThreads(std::chrono::milliseconds(60000));
    return 0;
}
