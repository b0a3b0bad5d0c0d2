// The history section inside the real main window, with the real sections
// and a history store of the test's own: the Scan
// button opens the folder-scan picker, a finished scan appears in the list,
// a row's image loads its record into the folder-scan section and shows
// tab 2, a record whose result file is gone brings that section's message,
// and while a folder scan runs the image brings the scan-running alert.

#include "tests/app/LaunchedMainWindow.h"

#include "folders/TALVENScanViewController.h"
#include "history/TALVENHistoryCellView.h"
#include "history/TALVENHistoryStore.h"
#include "history/TALVENHistoryViewController.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/Launcher.h"
#include "platform/OpenPanel.h"
#include "platform/TableView.h"
#include "platform/Threads.h"

#include "tests/support/std/FuseNameTree.h"
#include "tests/support/std/TemporaryFolder.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using vantory::test::FuseNameTree;
using vantory::test::TemporaryFolder;

constexpr int kWaitMs = 30000;

// The launched window with an empty history; the preferences the other
// window tests clear stay as they are.
class HistoryInTheWindowTest : public LaunchedMainWindow {
protected:
    void SetUp() override
    {
        launch();
        if (HasFatalFailure())
            return;
        history_ = controller->historyViewController();
        scan_ = controller->scanViewController();
        ASSERT_TRUE(history_ && scan_);
        // The folder-scan section's start-up load of the newest record.
        ASSERT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));
    }

    void TearDown() override
    {
        if (window) {
            if (QMessageBox* box = Alert::visibleAlert(window))
                box->done(0);
            OpenPanel::cancelVisiblePanel(window);
        }
        EXPECT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));
        LaunchedMainWindow::TearDown();
    }

    TableView* sidebar() const { return controller->outlineTable(); }
    TableView* historyTable() const { return qvariant_cast<TableView*>(history_->property("tableView")); }

    void showHistory()
    {
        QTest::mouseClick(sidebar()->viewport(), Qt::LeftButton, {}, sidebar()->rectOfRow(3).center());
        ASSERT_EQ(controller->tabView()->currentIndex(), 3);
    }

    // Presses the history section's Scan button and answers the folder-scan
    // section's picker, which it opens on the window, with `folder`.
    bool startScanFromHistory(const std::string& folder)
    {
        auto* scanButton = history_->view()->findChild<QAbstractButton*>(QStringLiteral("refreshButton"));
        if (!scanButton)
            return false;
        scanButton->click();
        if (controller->tabView()->currentIndex() != 2 || sidebar()->selectedRow() != 2)
            return false;
        if (!QTest::qWaitFor([&] { return OpenPanel::visiblePanel(window) != nullptr; }, kWaitMs))
            return false;
        return OpenPanel::chooseInVisiblePanel(window, QString::fromStdString(folder));
    }

    // A completed scan of `folder`, recorded; its record.
    TALVENHistoryStore::ItemPointer scanAndRecord(const std::string& folder)
    {
        const std::size_t before = history_->historyArray().size();
        EXPECT_TRUE(startScanFromHistory(folder));
        const bool listed = QTest::qWaitFor(
            [&] { return !scan_->isScanRunningNow() && history_->historyArray().size() == before + 1; }, kWaitMs);
        EXPECT_TRUE(listed);
        return listed ? history_->historyArray().front() : nullptr;
    }

    TALVENHistoryCellView* cellOf(const QString& key)
    {
        TableView* table = historyTable();
        for (int row = 0; row < table->numberOfRows(); ++row) {
            if (history_->historyArray()[static_cast<std::size_t>(row)]->scanKey() != key)
                continue;
            table->scrollRowToVisible(row);
            QCoreApplication::processEvents();
            return qobject_cast<TALVENHistoryCellView*>(table->viewAtRow(row));
        }
        return nullptr;
    }

    QString scanLabel(const char* name) const
    {
        auto* label = qvariant_cast<QLabel*>(scan_->property(name));
        return label ? label->text() : QStringLiteral("(no label)");
    }

    TALVENHistoryViewController* history_ = nullptr;
    TALVENScanViewController* scan_ = nullptr;
};

TEST_F(HistoryInTheWindowTest, aRowsImageLoadsItsRecordIntoTheFolderScanTab)
{
    TemporaryFolder first;
    first.writeFile("a.bin", 3000);
    TemporaryFolder second;
    second.writeFile("b.bin", 5000);
    showHistory();
    const auto older = scanAndRecord(first.path());
    ASSERT_TRUE(older);
    const auto newer = scanAndRecord(second.path());
    ASSERT_TRUE(newer);
    EXPECT_EQ(scan_->uuid(), newer->scanKey());

    showHistory();
    TALVENHistoryCellView* cell = cellOf(older->scanKey());
    ASSERT_TRUE(cell && cell->imageView());
    QSignalSpy installed(scan_, &TALVENScanViewController::resultInstalled);
    QTest::mouseClick(cell->imageView(), Qt::LeftButton);
    EXPECT_EQ(controller->tabView()->currentIndex(), 2);
    EXPECT_EQ(sidebar()->selectedRow(), 2);
    ASSERT_TRUE(installed.wait(kWaitMs));
    EXPECT_EQ(scan_->uuid(), older->scanKey());
    EXPECT_EQ(scanLabel("totalLabel"), older->scanTotal());
    EXPECT_EQ(Alert::visibleAlert(window), nullptr);

    // The record whose result file is gone: the section's message, no crash.
    ASSERT_TRUE(QFile::remove(newer->scanFilePath()));
    showHistory();
    cell = cellOf(newer->scanKey());
    ASSERT_TRUE(cell);
    cell->imageView()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cell->imageView(), Qt::Key_Return);
    EXPECT_EQ(controller->tabView()->currentIndex(), 2);
    ASSERT_TRUE(installed.wait(kWaitMs));
    EXPECT_EQ(scanLabel("noteLabel"), TALVENScanViewController::unreadableResultText());
}

TEST_F(HistoryInTheWindowTest, whileAFolderScanRunsTheImageBringsTheScanRunningAlert)
{
    TemporaryFolder done;
    done.writeFile("c.bin", 1000);
    showHistory();
    const auto recorded = scanAndRecord(done.path());
    ASSERT_TRUE(recorded);

    FuseNameTree slow({{.path = "held", .folder = true, .held = true}, {.path = "held/file", .size = 10}});
    if (!slow.mounted())
        GTEST_SKIP() << "no FUSE here (/dev/fuse and the right to mount are needed) to hold a scan";
    ASSERT_TRUE(startScanFromHistory(slow.path()));
    ASSERT_TRUE(slow.waitUntilHeld(std::chrono::milliseconds(kWaitMs)));
    ASSERT_TRUE(scan_->isScanRunningNow());

    showHistory();
    TALVENHistoryCellView* cell = cellOf(recorded->scanKey());
    ASSERT_TRUE(cell);
    QTest::mouseClick(cell->imageView(), Qt::LeftButton);
    QMessageBox* box = Alert::visibleAlert(window);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Vantory Message"));
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("There is a scan currently running.\nPlease try again after the scan completes."));
    EXPECT_EQ(controller->tabView()->currentIndex(), 3);
    EXPECT_TRUE(Alert::answerVisibleAlert(window, Alert::FirstButtonReturn));

    slow.releaseHeld();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !scan_->isScanRunningNow(); }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return history_->historyArray().size() == 2; }, kWaitMs));
}

} // namespace
