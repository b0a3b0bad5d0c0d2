// Scrolls a 1,000,000-row TableView of two-label cells on the offscreen
// platform and reports the time per wheel step (laid out and painted), the
// cell widgets alive and the memory used; a QListView over a model of the
// same rows is the peer.

#include "platform/TableView.h"
#include "tests/support/qt/LabelledRowsDataSource.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

class Rows : public QAbstractListModel {
public:
    explicit Rows(int count) : count_(count) {}
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : count_; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return QStringLiteral("Row %1    %1 KB").arg(index.row());
    }

private:
    int count_;
};

struct Timing {
    double stepMicros;
    int steps;
};

// Wheel-notch steps of `stepPixels`, each followed by the event loop's turn
// (which lays out and paints, as on screen), in three runs of `stepsPerRun`:
// at the top, in the middle and at the bottom of the table. Without the event
// loop's turn the events each step posts would pile up.
Timing scroll(QAbstractScrollArea* area, int stepPixels, int stepsPerRun)
{
    QScrollBar* bar = area->verticalScrollBar();
    const int span = stepPixels * stepsPerRun;
    const int starts[] = {0, std::max(0, bar->maximum() / 2 - span / 2), std::max(0, bar->maximum() - span)};
    QElapsedTimer timer;
    qint64 nanoseconds = 0;
    int steps = 0;
    for (int start : starts) {
        bar->setValue(start);
        QCoreApplication::processEvents();
        timer.start();
        for (int i = 1; i <= stepsPerRun; ++i) {
            bar->setValue(start + i * stepPixels);
            QCoreApplication::processEvents();
        }
        nanoseconds += timer.nsecsElapsed();
        steps += stepsPerRun;
    }
    return {double(nanoseconds) / 1000.0 / steps, steps};
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
    const int rowHeight = 40;
    const int stepPixels = 3 * rowHeight;
    const int stepsPerRun = argc > 2 ? std::atoi(argv[2]) : 2000;

    const long rssStart = residentKilobytes();
    vantory::test::LabelledRowsDataSource source(rows);
    TableView table;
    table.setRowHeight(rowHeight);
    source.registerCells(&table);
    table.setDataSource(&source);
    table.resize(800, 600);
    table.show();
    table.reloadData();
    const Timing tableTiming = scroll(&table, stepPixels, stepsPerRun);
    // Then across the whole table in 1000 jumps, for the cells and memory kept.
    for (int i = 0; i <= 1000; ++i) {
        table.verticalScrollBar()->setValue(int(int64_t(table.verticalScrollBar()->maximum()) * i / 1000));
        QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const long rssTable = residentKilobytes();

    Rows model(rows);
    QListView list;
    list.setUniformItemSizes(true);
    list.setModel(&model);
    list.setStyleSheet(QStringLiteral("QListView::item { height: %1px; }").arg(rowHeight));
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list.resize(800, 600);
    list.show();
    QCoreApplication::processEvents();
    const Timing listTiming = scroll(&list, stepPixels, stepsPerRun);

    std::printf("rows %d, viewport 800x600, rows of %d px, wheel steps of %d px, laid out and painted\n", rows,
        rowHeight, stepPixels);
    std::printf("TableView: %.1f us a step over %d steps; %d cells made, %d cell widgets alive after "
                "crossing the table; %ld KB more resident memory\n",
        tableTiming.stepMicros, tableTiming.steps, source.cellsMade, table.cellWidgetCount(), rssTable - rssStart);
    std::printf("QListView: %.1f us a step over %d steps\n", listTiming.stepMicros, listTiming.steps);
    std::printf("ratio TableView / QListView: %.2f\n", tableTiming.stepMicros / listTiming.stepMicros);
    return 0;
}
