// Delete all over a long history with small result files, two ways: the
// store's removeAllScans called on the main thread (one crash-safe save of
// the whole list per record), and the history section's Delete All button,
// which runs the removals on a background thread while the rows leave on
// the main thread. Reports the total time and the longest time the main
// thread was held (the largest gap between ticks of a 1 ms timer).
// Argument: the number of records (default 1000).

#include "controls/ControlsRegistration.h"
#include "history/TALVENHistoryCellView.h"
#include "history/TALVENHistoryListener.h"
#include "history/TALVENHistoryStore.h"
#include "history/TALVENHistoryViewController.h"
#include "platform/TableView.h"
#include "platform/Threads.h"
#include "history/TALVENHistoryStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Hands the store's reports to the section, as the application does.
class Forwarder : public TALVENHistoryListener {
public:
    void historyStoreUpdated() override
    {
        if (TALVENHistoryViewController* section = section_.load())
            section->reloadHistory();
    }
    void reloadHistoryDelete(const QString& key) override
    {
        if (TALVENHistoryViewController* section = section_.load())
            section->reloadHistoryDelete(key);
    }
    void setSection(TALVENHistoryViewController* section) { section_.store(section); }

private:
    std::atomic<TALVENHistoryViewController*> section_{nullptr};
};

// The largest gap between the ticks of a 1 ms timer on the main thread.
class HoldMeter {
public:
    HoldMeter()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 gap = clock_.nsecsElapsed();
            longest_ = std::max(longest_, gap);
            if (gap > 10'000'000)
                ++over10ms_;
            clock_.restart();
        });
    }
    // Gaps of more than 10 ms.
    int over10ms() const { return over10ms_; }
    void start()
    {
        longest_ = 0;
        over10ms_ = 0;
        clock_.start();
        timer_.start();
    }
    double stopMs()
    {
        longest_ = std::max(longest_, clock_.nsecsElapsed());
        timer_.stop();
        return static_cast<double>(longest_) / 1e6;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
    int over10ms_ = 0;
};

std::unique_ptr<TALVENHistoryStore> filledStore(const QString& folder, int count)
{
    auto store = std::make_unique<TALVENHistoryStore>(folder);
    const QByteArray result(512, 'r');
    for (int i = 0; i < count; ++i) {
        auto item = std::make_shared<TALVENHistoryItem>(QStringLiteral("/home/user/folder-%1").arg(i),
                                                        QStringLiteral("%1.00 MB").arg(i));
        QFile file(TALVENHistoryItem::scanFilePathForKey(folder, item->scanKey()));
        if (!file.open(QIODevice::WriteOnly) || file.write(result) != result.size())
            std::abort();
        store->addItem(item);
    }
    if (!store->saveChanges())
        std::abort();
    return store;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    registerControlClasses();
    TableView::registerInterfaceClasses();
    TALVENHistoryCellView::registerInterfaceClass();
    Forwarder forwarder;

    std::printf("delete all over %d records with 512-byte result files\n", count);

    // 1. On the main thread.
    {
        QTemporaryDir folder;
        auto store = filledStore(folder.path(), count);
        QElapsedTimer clock;
        clock.start();
        store->removeAllScans();
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        std::printf("  removeAllScans on the main thread: total %.1f ms, main thread held %.1f ms (%.2f ms a record)\n",
                    ms, ms, ms / count);
    }

    // 2. The section's button: removals in the background, rows on the main thread.
    {
        QTemporaryDir folder;
        auto store = filledStore(folder.path(), count);
        store->setListener(&forwarder);
        TALVENHistoryViewController section(*store);
        forwarder.setSection(&section);
        QWidget* view = section.view();
        view->resize(900, 600);
        view->show();
        QCoreApplication::processEvents();
        auto* button = view->findChild<QAbstractButton*>(QStringLiteral("deleteButton"));
        QEventLoop loop;
        QObject::connect(&section, &TALVENHistoryViewController::deleteAllFinished, &loop, &QEventLoop::quit);
        HoldMeter meter;
        QElapsedTimer clock;
        meter.start();
        clock.start();
        button->click();
        loop.exec();
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        const double held = meter.stopMs();
        std::printf("  Delete All in the section: total %.1f ms, longest main-thread hold %.1f ms (%d holds over "
                    "10 ms), rows left %zu, records left %zu\n",
                    ms, held, meter.over10ms(), section.historyArray().size(), store->allItems().size());
        forwarder.setSection(nullptr);
        waitForBackgroundThreads(std::chrono::seconds(60));
    }
    return 0;
}
