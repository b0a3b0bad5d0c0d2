// Refresh in the folder-scan section: F5 on the level after
// changes below the level (grown, shrunk, deleted, added, grown in place)
// shows what a fresh scan shows, totals above included; a level that is gone
// falls back to the folder above it; a row's context menu; a refresh while another section
// scans; a search on screen is applied to the refreshed tree.
#include "folders/TALVENFolderRefresher.h"
#include "folders/TALVENScanViewController.h"
#include "folders/TALVENSearchController.h"
#include "history/TALVENHistoryStore.h"
#include "platform/OpenPanel.h"
#include "platform/TableView.h"
#include "platform/Threads.h"
#include "scan/VNTTreeArchive.h"
#include "tests/folders/FolderSectionFixture.h"
#include "tests/support/qt/PrivateSessionBus.h"
#include "tests/support/std/FuseNameTree.h"
#include "tests/support/std/TemporaryFolder.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using vantory::test::FolderSectionFixture;
using vantory::test::FuseNameTree;
using vantory::test::PrivateSessionBus;
using vantory::test::TemporaryFolder;
using vantory::test::outlet;
using vantory::test::rowNames;
using vantory::test::text;

// Upper limit in milliseconds for each wait that uses it. QTest::qWaitFor returns as soon as its
// condition holds, so a passing run does not spend these 30 seconds.
constexpr int kWaitMs = 30000;

// Each test follows one path: makeSection() shows a section, scan() fills it from a temporary
// folder, drill() enters a level, the test changes files on disk, and a refresh is checked against
// rows, labels and totals. The helpers create their signal spies before the action that fires the
// signal, because a spy counts only what is emitted during its lifetime.
class TALVENFolderRefresherTest : public FolderSectionFixture<TALVENScanViewController> {
protected:
    void SetUp() override
    {
        store_ = std::make_unique<TALVENHistoryStore>(storeFolder_.path());
    }

    TALVENScanViewController& makeSection()
    {
        // The section is handed to the fixture, and the test works with a reference. It also keeps
        // a reference to the history store, which makes store_ a precondition here.
        TALVENScanViewController& section = showSection(std::make_unique<TALVENScanViewController>(services(), *store_));
        // EXPECT rather than ASSERT, since the ASSERT macros return without a value and cannot be
        // used in a function that returns a reference.
        EXPECT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));
        return section;
    }

    bool scan(TALVENScanViewController& section, const std::string& folder)
    {
        QSignalSpy installed(&section, &TALVENScanViewController::resultInstalled);
        QSignalSpy stored(&section, &TALVENScanViewController::resultStored);
        if (!vantory::test::pressScanAndChoose(section, folder, kWaitMs))
            return false;
        // Two separate events: the result reaches the section, and it is stored. Waiting for both
        // keeps a test from changing files or reading history while the first scan is still being
        // saved.
        return QTest::qWaitFor([&] { return installed.count() > 0; }, kWaitMs) &&
               QTest::qWaitFor([&] { return stored.count() > 0; }, kWaitMs);
    }

    static bool drill(TALVENFolderSection& section, const std::string& name)
    {
        section.drillDownOneLevel(name);
        // True means only that no level is being built any more, not that the named folder was
        // entered. The path, rows or labels checked afterwards show that.
        return QTest::qWaitFor([&] { return !section.isBuildingLevel(); }, kWaitMs);
    }

    // F5 on the table, and the refresh's tree on screen.
    static bool pressF5(TALVENFolderSection& section)
    {
        QSignalSpy ended(section.refresher(), &TALVENFolderRefresher::refreshEnded);
        QSignalSpy stored(&section, &TALVENFolderSection::refreshStored);
        TableView* table = outlet<TableView>(section, "tableView");
        section.view()->activateWindow();
        // Keyboard focus takes effect only in an active window, so activation is awaited before
        // setFocus().
        if (!QTest::qWaitForWindowActive(section.view()->window()))
            return false;
        table->setFocus();
        QTest::keyClick(table, Qt::Key_F5);
        // Without the count, the condition could hold before the refresh has begun, when no level
        // is being built yet. The stored signal is awaited as well, because the first test reads
        // the result file right after this.
        return QTest::qWaitFor([&] { return ended.count() > 0 && !section.isBuildingLevel(); }, kWaitMs) &&
               QTest::qWaitFor([&] { return stored.count() > 0; }, kWaitMs);
    }

    // Declared before store_, so it is destroyed after it and the directory outlives the store
    // that uses it.
    QTemporaryDir storeFolder_;
    std::unique_ptr<TALVENHistoryStore> store_;
};

// "work" holds 100 + 5000 + 70 + 10 + 300 = 5480 bytes and the whole tree 6480. The sizes all
// differ, so the order of rows by size is unambiguous.
void makeFixture(const TemporaryFolder& folder)
{
    folder.writeFile("top.bin", 1000);
    folder.writeFile("work/grow.bin", 100);
    folder.writeFile("work/shrink.bin", 5000);
    folder.writeFile("work/gone.bin", 70);
    folder.writeFile("work/inplace.log", 10);
    folder.writeFile("work/deep/b.bin", 300);
}

TEST_F(TALVENFolderRefresherTest, f5ShowsWhatAFreshScanShowsAndTheTotalsAbove)
{
    TemporaryFolder folder;
    makeFixture(folder);
    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(scan(section, folder.path()));
    ASSERT_TRUE(drill(section, "work"));
    EXPECT_EQ(text(outlet<QLabel>(section, "totalLabel")), "5.48 KB");

    std::filesystem::resize_file(folder.file("work/grow.bin"), 90000);
    std::filesystem::resize_file(folder.file("work/shrink.bin"), 5);
    std::filesystem::remove(folder.file("work/gone.bin"));
    folder.writeFile("work/new/added.bin", 777);
    if (std::FILE* log = std::fopen(folder.file("work/inplace.log").c_str(), "a")) {
        std::fputs(std::string(4000, 'x').c_str(), log);
        // Closing flushes the buffered text, so the file has its full 10 + 4000 = 4010 bytes on
        // disk before F5.
        std::fclose(log);
    }
    // Holding the old tree keeps its address from being reused, so the unequal pointers below
    // prove that a different tree was installed.
    const std::shared_ptr<VNTFileContainer> old = section.scanResults();
    ASSERT_TRUE(pressF5(section));
    EXPECT_NE(section.scanResults(), old);
    EXPECT_EQ(section.drillDownPath(), folder.path() + "/work");
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"grow.bin", "inplace.log", "new", "deep", "shrink.bin"}));
    // 90000 + 4010 + 777 + 300 + 5 = 95092 bytes. With the untouched 1000 of top.bin, the level
    // above comes to 96092, shown as 96.09 KB.
    EXPECT_EQ(text(outlet<QLabel>(section, "totalLabel")), "95.09 KB");
    EXPECT_EQ(text(outlet<QLabel>(section, "noteLabel")), "");
    section.drillUpOneLevel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section.isBuildingLevel(); }, kWaitMs));
    EXPECT_EQ(section.scanResults()->valueOfSubitems(), 1000u + 90000 + 5 + 4010 + 300 + 777);
    EXPECT_EQ(text(outlet<QLabel>(section, "totalLabel")), "96.09 KB");

    // The record says it was refreshed, with the new total, and its result
    // file holds the refreshed tree; a store reading the history anew sees it.
    ASSERT_EQ(store_->allItems().size(), 1u);
    const auto record = store_->allItems().front();
    EXPECT_TRUE(record->scanRefreshed().isValid());
    EXPECT_EQ(record->scanTotal().toStdString(), "96.09 KB");
    std::string error;
    const auto stored = VNTTreeArchive::readRootFromFile(record->scanFilePath().toStdString(), &error);
    ASSERT_TRUE(stored) << error;
    EXPECT_EQ(stored->valueOfSubitems(), section.scanResults()->valueOfSubitems());
    const auto reread = std::make_unique<TALVENHistoryStore>(storeFolder_.path());
    ASSERT_EQ(reread->allItems().size(), 1u);
    EXPECT_EQ(reread->allItems().front()->scanRefreshed().toSecsSinceEpoch(), record->scanRefreshed().toSecsSinceEpoch());
    EXPECT_EQ(reread->allItems().front()->scanTotal().toStdString(), "96.09 KB");
}

// "Refresh" in a folder row's context menu refreshes that folder, and the
// level on screen stays.
TEST_F(TALVENFolderRefresherTest, theRowsContextMenuRefreshesThatFolder)
{
    TemporaryFolder folder;
    makeFixture(folder);
    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(scan(section, folder.path()));
    ASSERT_EQ(rowNames(section), (std::vector<std::string>{"work", "top.bin"}));
    folder.writeFile("work/added.bin", 20000);

    TableView* table = outlet<TableView>(section, "tableView");
    QSignalSpy ended(section.refresher(), &TALVENFolderRefresher::refreshEnded);
    bool triggered = false;
    // Queued before the signal is emitted, because the emit returns only after the menu has
    // closed. The menu's own event loop runs this lambda, which is why the locals captured by
    // reference are still alive.
    QTimer::singleShot(0, [&] {
        QMenu* menu = nullptr;
        if (QTest::qWaitFor([&] { return (menu = table->findChild<QMenu*>("folderRowMenu")) && menu->isVisible(); }, 5000)) {
            for (QAction* action : menu->actions()) {
                if (action->text() == QStringLiteral("Refresh")) {
                    triggered = true;
                    action->trigger();
                }
            }
            // Triggering an action from code does not close the menu, and the emit below would
            // otherwise keep waiting.
            menu->close();
        }
    });
    // Row 0 is "work", as the row check above established.
    emit table->customContextMenuRequested(table->rectOfRow(0).center());
    ASSERT_TRUE(triggered);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() > 0 && !section.isBuildingLevel(); }, kWaitMs));
    EXPECT_EQ(section.drillDownPath(), folder.path());
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"work", "top.bin"}));
    // "work" grows from 5480 to 25480 bytes and stays the first row, so the row names look the
    // same before and after. Only this total shows that the folder was read again.
    EXPECT_EQ(section.scanResults()->valueOfSubitems(), 1000u + 5480 + 20000);
}

TEST_F(TALVENFolderRefresherTest, aVanishedLevelFallsBackToTheFolderAbove)
{
    TemporaryFolder folder;
    makeFixture(folder);
    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(scan(section, folder.path()));
    ASSERT_TRUE(drill(section, "work"));
    ASSERT_TRUE(drill(section, "deep"));
    std::filesystem::remove_all(folder.file("work/deep"));
    ASSERT_TRUE(pressF5(section));
    EXPECT_EQ(section.drillDownPath(), folder.path() + "/work");
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"shrink.bin", "grow.bin", "gone.bin", "inplace.log"}));
    // 5480 less the 300 bytes of deep/b.bin leaves 5180 in "work".
    EXPECT_EQ(section.scanResults()->valueOfSubitems(), 1000u + 5180);
}

// A refresh while another section's scan is held in a listing; a search in
// the field is applied to the refreshed tree.
TEST_F(TALVENFolderRefresherTest, aRefreshDuringAnotherSectionsScanAndWithASearchOnScreen)
{
    std::vector<FuseNameTree::Entry> entries{{"held", 0, true}, {"held/x", 5, false}};
    // Listing this folder blocks until releaseHeld() is called, which keeps the other section's
    // scan running for as long as the test needs.
    entries[0].held = true;
    FuseNameTree held(entries);
    if (!held.mounted())
        GTEST_SKIP() << "cannot mount a FUSE file system here";
    TemporaryFolder folder;
    makeFixture(folder);
    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(scan(section, folder.path()));
    TALVENSearchController* search = section.searchController();
    QSignalSpy answered(search, &TALVENSearchController::searchShown);
    search->field()->setText(QStringLiteral("added"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.count() > 0 && !section.isBuildingLevel(); }, kWaitMs));
    // No file has "added" in its name yet, so a later match can come only from the refreshed tree.
    EXPECT_TRUE(section.scanArray().empty());

    TALVENScanViewController& other = makeSection();
    ASSERT_TRUE(other.scanFolderAtURL(QUrl::fromLocalFile(QString::fromStdString(held.path()))));
    // The refresh must start while the other scan is really stuck in the listing, not merely
    // requested.
    ASSERT_TRUE(held.waitUntilHeld(std::chrono::milliseconds(kWaitMs)));
    folder.writeFile("work/added.bin", 5);
    ASSERT_TRUE(pressF5(section));
    // The search runs again after the refresh and may finish later than pressF5(), so the rows are
    // polled. The match is work/added.bin, so the top level keeps "work" and drops top.bin.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !search->isSearching() && !section.isBuildingLevel() && rowNames(section) == std::vector<std::string>{"work"};
    }, kWaitMs)) << testing::PrintToString(rowNames(section));
    EXPECT_EQ(text(search->countLabel()), "1 match");
    // The refresh completed without waiting for the other scan or ending it.
    EXPECT_TRUE(other.isScanRunningNow());
    // Created before the release, so the signal cannot be missed. The held scan must still finish
    // normally.
    QSignalSpy otherInstalled(&other, &TALVENScanViewController::resultInstalled);
    held.releaseHeld();
    EXPECT_TRUE(QTest::qWaitFor([&] { return otherInstalled.count() > 0; }, kWaitMs));
}

} // namespace
