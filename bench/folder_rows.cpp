// How long the folder-scan section holds the main thread: building the rows
// of a level (the top of a 1,000,000-file tree, a folder of 100,000 entries),
// sorting them, and the real section on the offscreen platform loading such a
// tree, drilling into the big folder and scanning a folder on disk. A 1 ms
// timer on the main thread measures the longest gap between its ticks, which
// is what the user feels as a freeze.

#include "app/TALVENAppDelegate.h"
#include "folders/TALVENScanRows.h"
#include "folders/TALVENScanViewController.h"
#include "history/TALVENHistoryStore.h"
#include "platform/OpenPanel.h"
#include "platform/Threads.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "scan/VNTTreeArchive.h"
#include "tests/support/qt/TALVENHistoryStoreTesting.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The longest gap between ticks of a 1 ms main-thread timer while it runs.
class StallMeter {
public:
    StallMeter()
    {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            worst_ = std::max(worst_, clock_.nsecsElapsed() / 1e6);
            clock_.restart();
        });
    }
    void start()
    {
        worst_ = 0;
        clock_.start();
        timer_.start();
    }
    double stop()
    {
        timer_.stop();
        return std::max(worst_, clock_.nsecsElapsed() / 1e6);
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    double worst_ = 0;
};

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

bool waitForInstalled(TALVENScanViewController& section, const std::function<void()>& trigger, int timeoutMs)
{
    int installed = 0;
    const auto connection =
        QObject::connect(&section, &TALVENScanViewController::resultInstalled, [&installed] { ++installed; });
    trigger();
    const bool ok = QTest::qWaitFor([&] { return installed > 0; }, timeoutMs);
    QObject::disconnect(connection);
    return ok;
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

    // --- The real section ---
    QTemporaryDir storeFolder;
    UserNotificationCenter center(QStringLiteral("unix:path=/nonexistent/vantory-bench/bus"));
    UserDefaults defaults(home.filePath(QStringLiteral("bench.conf")));
    TALVENAppDelegate delegate(defaults, center);
    delegate.setHiddenItemPreference(4);
    delegate.setLargeFilePreference(4);
    auto store = TALVENHistoryStoreTesting::storeOnFolder(storeFolder.path());
    auto record = std::make_shared<TALVENHistoryItem>(QStringLiteral("/bench/home"), QStringLiteral("bench"));
    start = Clock::now();
    if (!VNTTreeArchive::writeRootToFile(*tree, QFile::encodeName(record->scanFilePath()).toStdString())) {
        std::fprintf(stderr, "cannot write the result file\n");
        return 1;
    }
    std::printf("result file written in %.0f ms\n", millisSince(start));
    store->addItem(record);
    tree.reset();

    TALVENScanViewController section(*store);
    QWidget* view = section.view();
    if (!view) {
        std::fprintf(stderr, "the section's interface file did not load\n");
        return 1;
    }
    view->resize(1100, 700);
    view->show();
    waitForBackgroundThreads(std::chrono::seconds(60));
    QTest::qWait(50);

    StallMeter meter;
    meter.start();
    start = Clock::now();
    if (!waitForInstalled(section, [&] { section.loadHistoryItem(record->scanKey()); }, 120000)) {
        std::fprintf(stderr, "the load did not finish\n");
        return 1;
    }
    QTest::qWait(20);
    std::printf("section: load the 1,000,000-file record: %.0f ms until shown, longest main-thread stall %.1f ms\n",
                millisSince(start), meter.stop());

    meter.start();
    start = Clock::now();
    section.drillDownOneLevel("big");
    view->grab();   // lays out and paints the cells now on screen
    const double drill = millisSince(start);
    QTest::qWait(20);
    std::printf("section: drill into %zu entries and paint: %.1f ms (stall %.1f ms)\n", section.scanArray().size(),
                drill, meter.stop());

    meter.start();
    start = Clock::now();
    section.sortClicked();
    view->grab();
    const double sorted = millisSince(start);
    QTest::qWait(20);
    std::printf("section: sort them by name and paint: %.1f ms (stall %.1f ms)\n", sorted, meter.stop());

    meter.start();
    start = Clock::now();
    section.drillUpOneLevel();
    view->grab();
    const double up = millisSince(start);
    QTest::qWait(20);
    std::printf("section: back up to the top and paint: %.1f ms (stall %.1f ms)\n", up, meter.stop());

    if (!scanFolder.empty()) {
        // The stall is measured from the panel's OK on: the panel itself is
        // Qt's file dialog, not this section.
        QWidget* window = view->window();
        const bool ok = waitForInstalled(section, [&] {
            section.scanButtonPressed();
            if (!QTest::qWaitFor([&] { return OpenPanel::visiblePanel(window) != nullptr; }, 10000))
                return;
            meter.start();
            start = Clock::now();
            OpenPanel::chooseInVisiblePanel(window, QString::fromStdString(scanFolder));
        }, 600000);
        const double scanned = millisSince(start);
        QTest::qWait(20);
        const double stall = meter.stop();
        if (!ok) {
            std::fprintf(stderr, "the scan did not finish\n");
            return 1;
        }
        std::printf("section: scan %s, record it and show it: %.0f ms from OK, longest main-thread stall %.1f ms "
                    "(%zu rows, total %s)\n",
                    scanFolder.c_str(), scanned, stall, section.scanArray().size(),
                    TALVENViewController::buildString(VNTNumber::fromDouble(section.scanTotal())).toUtf8().constData());
        // The same tree browsed: drill into the largest first-level folder.
        if (!section.scanArray().empty()) {
            const std::string first = section.scanArray().front()->folderName();
            meter.start();
            start = Clock::now();
            section.drillDownOneLevel(first);
            view->grab();
            const double drilled = millisSince(start);
            QTest::qWait(20);
            std::printf("section: drill into %s (%zu rows) and paint: %.1f ms (stall %.1f ms)\n", first.c_str(),
                        section.scanArray().size(), drilled, meter.stop());
        }
    }
    waitForBackgroundThreads(std::chrono::seconds(60));
    return 0;
}
