// How long the folder sections hold the main thread: building the rows of a
// level (the top of a 1,000,000-file tree, a folder of 100,000 entries),
// sorting them, and each real section (folder scan, then home folder) on the
// offscreen platform loading such a tree, drilling into the big folder,
// sorting it, going back up, and scanning a folder on disk. A 1 ms timer on
// the main thread measures the longest gap between its ticks, which is what
// the user feels as a freeze; "shown" is when the new rows are on screen
// (large levels are built on a background thread and swapped in).

#include "app/TALVENAppDelegate.h"
#include "folders/TALVENHomeViewController.h"
#include "folders/TALVENScanRows.h"
#include "folders/TALVENScanViewController.h"
#include "platform/Bookmark.h"
#include "history/TALVENHistoryStore.h"
#include "platform/OpenPanel.h"
#include "platform/Threads.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "scan/VNTTreeArchive.h"
#include "history/TALVENHistoryStore.h"
#include "bench/MainThreadStalls.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using vantory::bench::spinFor;
using vantory::bench::spinUntil;
using vantory::bench::StallMeter;

using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}


// Bytes this process has had read from the disk so far (/proc/self/io), and
// its CPU time: a scan that waits on the disk shows up in the first and not
// in the second (a folder tree no longer in the kernel's caches).
unsigned long long diskReadBytes()
{
    std::FILE* io = std::fopen("/proc/self/io", "r");
    unsigned long long bytes = 0;
    if (!io)
        return 0;
    char line[128];
    while (std::fgets(line, sizeof line, io)) {
        if (std::sscanf(line, "read_bytes: %llu", &bytes) == 1)
            break;
    }
    std::fclose(io);
    return bytes;
}

double residentGigabytes()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    unsigned long long kilobytes = 0;
    if (!status)
        return 0;
    char line[128];
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmRSS: %llu kB", &kilobytes) == 1)
            break;
    }
    std::fclose(status);
    return kilobytes / 1e6;
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// A home-folder shape with `files` files in all: 12 folders of nested
// sub-folders of 50 files each, and "big" with `bigFolder` files directly.
std::shared_ptr<VNTFileContainer> makeTree(std::size_t files, std::size_t bigFolder)
{
    auto root = VNTFileContainer::make("/bench/home", 0);
    VNTFileContainer* big = root->appendContainer("big", 0);
    big->reserveSubitems(bigFolder);
    for (std::size_t i = 0; i < bigFolder; ++i)
        big->appendItem("file-" + std::to_string(i * 7919 % bigFolder) + ".dat", 1000 + (i * 104729) % 5000000);
    std::size_t left = files - bigFolder;
    for (int f = 0; f < 12 && left > 0; ++f) {
        VNTFileContainer* top = root->appendContainer("folder-" + std::to_string(f), 0);
        const std::size_t share = (f == 11) ? left : std::min(left, (files - bigFolder) / 12);
        for (std::size_t made = 0; made < share;) {
            VNTFileContainer* sub = top->appendContainer("sub-" + std::to_string(made), 0);
            for (int i = 0; i < 50 && made < share; ++i, ++made)
                sub->appendItem("item-" + std::to_string(i), 100 + made % 100000);
        }
        left -= share;
    }
    return root;
}

template <class F>
double bestOf(int repetitions, F&& work)
{
    double best = 1e300;
    for (int i = 0; i < repetitions; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, millisSince(start));
    }
    return best;
}

bool waitForInstalled(TALVENFolderSection& section, const std::function<void()>& trigger, int timeoutMs)
{
    int installed = 0;
    const auto connection =
        QObject::connect(&section, &TALVENFolderSection::resultInstalled, [&installed] { ++installed; });
    trigger();
    const bool ok = spinUntil([&] { return installed > 0; }, timeoutMs);
    QObject::disconnect(connection);
    return ok;
}

// One action on the level shown: the time until its rows are on screen and
// painted, and the longest main-thread stall meanwhile.
void timeLevelAction(const char* section, const char* what, TALVENFolderSection& controller, QWidget* view,
                     StallMeter& meter, const std::function<void()>& action)
{
    meter.start();
    const auto start = Clock::now();
    action();
    (void)spinUntil([&] { return !controller.isBuildingLevel(); }, 60000);
    const double shown = millisSince(start);
    spinFor(20);
    const double stall = meter.stop();
    const double busy = meter.busyInWorst();
    // One full paint of the view as it now stands, on its own.
    const auto paintStart = Clock::now();
    view->grab();
    const double paint = millisSince(paintStart);
    std::printf("%s: %s: %.1f ms until shown (%zu rows), longest main-thread stall %.1f ms (%.1f ms of it "
                "running); a full paint %.1f ms\n",
                section, what, shown, controller.scanArray().size(), stall, busy, paint);
}

// Loading, drilling, sorting, going up and (with a folder) scanning in one
// section. `load` starts loading the stored tree; `scan` starts a scan and
// marks the moment the stall meter and clock start (after any panel).
int exerciseSection(const char* name, TALVENFolderSection& section, QWidget*& view,
                    const std::function<void(const std::function<void()>&, const std::function<void()>&)>& load,
                    const std::function<void(const std::function<void()>&)>& scan, bool scanning)
{
    StallMeter meter;
    auto start = Clock::now();
    auto restart = [&] {
        meter.start();
        start = Clock::now();
    };
    auto restartMeter = [&] { meter.start(); };
    if (!waitForInstalled(section, [&] { load(restart, restartMeter); }, 120000)) {
        std::fprintf(stderr, "%s: the load did not finish\n", name);
        return 1;
    }
    (void)spinUntil([&] { return !section.isBuildingLevel(); }, 60000);
    spinFor(20);
    const double loadStall = meter.stop();
    std::printf("%s: load the stored tree: %.0f ms until shown, longest main-thread stall %.1f ms (%.1f ms of it "
                "running)\n",
                name, millisSince(start), loadStall, meter.busyInWorst());

    timeLevelAction(name, "drill into the big folder", section, view, meter, [&] { section.drillDownOneLevel("big"); });
    timeLevelAction(name, "sort it by name", section, view, meter, [&] { section.sortClicked(); });
    timeLevelAction(name, "sort it back by size", section, view, meter, [&] { section.sortClicked(); });
    timeLevelAction(name, "back up to the top", section, view, meter, [&] { section.drillUpOneLevel(); });
    if (!scanning)
        return 0;

    int stored = 0;
    const auto connection = QObject::connect(&section, &TALVENFolderSection::resultStored, [&stored] { ++stored; });
    std::printf("%s: scan: the process holds %.2f GB as the scan begins\n", name, residentGigabytes());
    const unsigned long long readBefore = diskReadBytes();
    const double cpuBefore = processCpuSeconds();
    const bool ok = waitForInstalled(section, [&] { scan(restart); }, 600000);
    const double cpuUntilShown = processCpuSeconds() - cpuBefore;
    const unsigned long long readUntilShown = diskReadBytes() - readBefore;
    const double shown = millisSince(start);
    (void)spinUntil([&] { return stored > 0; }, 600000);
    const double written = millisSince(start);
    spinFor(20);
    const double stall = meter.stop();
    QObject::disconnect(connection);
    if (!ok) {
        std::fprintf(stderr, "%s: the scan did not finish\n", name);
        return 1;
    }
    std::printf("%s: scan: %.0f ms from OK until shown, %.0f ms until stored, longest main-thread stall %.1f ms "
                "(%.1f ms of it running) (%zu rows, total %s)\n",
                name, shown, written, stall, meter.busyInWorst(), section.scanArray().size(),
                TALVENViewController::buildString(VNTNumber::fromDouble(section.scanTotal())).toUtf8().constData());
    std::printf("%s: scan: until shown the process used %.1f s of CPU and read %.1f MB from the disk\n", name,
                cpuUntilShown, readUntilShown / 1e6);
    if (!section.scanArray().empty()) {
        const std::string first = section.scanArray().front()->folderName();
        timeLevelAction(name, ("drill into the scanned tree's " + first).c_str(), section, view, meter,
                        [&] { section.drillDownOneLevel(first); });
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::size_t files = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    const std::size_t bigFolder = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 100000;
    const std::string scanFolder = argc > 3 ? argv[3] : "";

    QTemporaryDir home;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString dir = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(dir);
        setenv(name, dir.toLocal8Bit().constData(), 1);
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantory"));

    // --- Rows alone ---
    auto start = Clock::now();
    auto tree = makeTree(files, bigFolder);
    std::printf("tree: %zu files, big folder %zu entries, made in %.0f ms\n", files, bigFolder, millisSince(start));
    start = Clock::now();
    const uint64_t total = tree->valueOfSubitems();
    std::printf("first totals walk (a scanned tree has it done): %.1f ms, %llu bytes\n", millisSince(start),
                static_cast<unsigned long long>(total));
    const VNTFileContainer* big = TALVENScanRows::childContainerNamed(*tree, "big");
    std::printf("rows of the top level (%zu children): %.3f ms\n", tree->subitems().size(),
                bestOf(5, [&] { (void)TALVENScanRows::populate(*tree, 1, 1); }));
    std::printf("rows of the big folder (%zu entries, filtered and sorted by size): %.1f ms\n",
                big->subitems().size(), bestOf(5, [&] { (void)TALVENScanRows::populate(*big, 1, 1); }));
    TALVENScanRows::Level level = TALVENScanRows::populate(*big, 1, 1);
    const double byName = bestOf(1, [&] { TALVENScanRows::sortByName(level.rows); });
    const double bySize = bestOf(1, [&] { TALVENScanRows::sortBySize(level.rows); });
    std::printf("sort %zu rows by name: %.1f ms, back by size: %.1f ms\n", level.rows.size(), byName, bySize);

    // --- The real sections ---
    QTemporaryDir storeFolder;
    UserNotificationCenter center(QStringLiteral("unix:path=/nonexistent/vantory-bench/bus"));
    UserDefaults defaults(home.filePath(QStringLiteral("bench.conf")));
    TALVENAppDelegate delegate(defaults, center);
    delegate.setHiddenItemPreference(4);
    delegate.setLargeFilePreference(4);
    auto store = std::make_unique<TALVENHistoryStore>(storeFolder.path());
    auto record = std::make_shared<TALVENHistoryItem>(QStringLiteral("/bench/home"), QStringLiteral("bench"));
    start = Clock::now();
    if (!VNTTreeArchive::writeRootToFile(*tree, QFile::encodeName(record->scanFilePath()).toStdString())
        || !VNTTreeArchive::writeRootToFile(
            *tree, QFile::encodeName(TALVENHomeViewController::itemArchivePath()).toStdString())) {
        std::fprintf(stderr, "cannot write the result files\n");
        return 1;
    }
    std::printf("result files written in %.0f ms (both)\n", millisSince(start));
    store->addItem(record);
    tree.reset();

    int status = 0;
    {
        TALVENScanViewController section(delegate.context().folderServices(), *store);
        QWidget* view = section.view();
        QWidget*& shownView = view;
        if (!view) {
            std::fprintf(stderr, "the folder-scan section's interface file did not load\n");
            return 1;
        }
        view->resize(1100, 700);
        view->show();
        waitForBackgroundThreads(std::chrono::seconds(60));
        spinFor(50);
        status |= exerciseSection(
            "folder scan", section, shownView,
            [&](const std::function<void()>& loadAsked, const std::function<void()>&) {
                loadAsked();
                section.loadHistoryItem(record->scanKey());
            },
            [&](const std::function<void()>& okPressed) {
                // The stall is measured from the panel's OK on: the panel
                // itself is Qt's file dialog, not this section.
                QWidget* window = view->window();
                section.scanButtonPressed();
                if (!spinUntil([&] { return OpenPanel::visiblePanel(window) != nullptr; }, 10000))
                    return;
                okPressed();
                OpenPanel::chooseInVisiblePanel(window, QString::fromStdString(scanFolder));
            },
            !scanFolder.empty());
    }
    waitForBackgroundThreads(std::chrono::seconds(60));
    {
        // The home folder is the folder to scan, or one that is never scanned.
        const QString homeFolder = scanFolder.empty() ? home.path() : QString::fromStdString(scanFolder);
        Bookmark::storeBookmarkForURL(defaults, QUrl::fromLocalFile(homeFolder), QStringLiteral("homeFolder"));
        TALVENHomeViewController section(delegate.context().folderServices());
        QWidget* view = nullptr;
        status |= exerciseSection(
            "home folder", section, view,
            [&](const std::function<void()>& loadAsked, const std::function<void()>& meterFromNow) {
                // The stored result loads as the section starts; making the
                // view from its interface file is timed apart.
                loadAsked();
                const auto made = Clock::now();
                view = section.view();
                if (view) {
                    view->resize(1100, 700);
                    view->show();
                }
                std::printf("home folder: the view made and shown in %.1f ms\n", millisSince(made));
                // Its first layout and paint come in the next moments, as
                // they do for the other section before its load is asked.
                spinFor(50);
                meterFromNow();
            },
            [&](const std::function<void()>& okPressed) {
                okPressed();
                section.scanClicked();
            },
            !scanFolder.empty());
    }
    waitForBackgroundThreads(std::chrono::seconds(60));
    return status;
}
