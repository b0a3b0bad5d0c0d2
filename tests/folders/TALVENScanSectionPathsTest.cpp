// The folder-scan section on the paths a user rarely takes: a dismissed open
// panel, Cancel while a listing is held and before the scan step has begun,
// folders the scan could not read (as an unprivileged user), drilling up
// after choosing name order, a level whose total is 0, and byte counts whose
// low 32 bits look like -1 or -2 in the labels, the live line and the record.
// Scans that must not end on their own run on a FUSE fixture whose listing
// waits until the test lets it go.

#include "controls/TALVENButton.h"
#include "controls/TALVENProgressBar.h"
#include "controls/TALVENTreemapView.h"
#include "folders/TALVENFolderCellView.h"
#include "folders/TALVENFolderMap.h"
#include "folders/TALVENScanViewController.h"
#include "folders/TALVENUnreadableList.h"
#include "history/TALVENHistoryStore.h"
#include "platform/OpenPanel.h"
#include "platform/TableView.h"
#include "platform/Threads.h"
#include "platform/UserDefaults.h"
#include "tests/folders/FolderSectionFixture.h"
#include "history/TALVENHistoryStore.h"
#include "tests/support/std/FuseNameTree.h"
#include "tests/support/std/LargeSizeCases.h"
#include "tests/support/std/TemporaryFolder.h"
#include "tests/support/std/UnprivilegedChild.h"

#include <QSignalSpy>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using vantory::test::FolderSectionFixture;
using vantory::test::FuseNameTree;
using vantory::test::TemporaryFolder;
using vantory::test::outlet;
using vantory::test::rowNames;
using vantory::test::shown;
using vantory::test::text;
using vantory::test::UnprivilegedRun;

constexpr int kWaitMs = 30000;
constexpr std::chrono::milliseconds kHoldWait(30000);

// Set in the unprivileged child run of this test executable: the folder it scans.
constexpr const char* kChildFolderVariable = "VANTORY_TEST_UNPRIVILEGED_SCAN_FOLDER";

class TALVENScanSectionPathsTest : public FolderSectionFixture<TALVENScanViewController> {
protected:
    void SetUp() override
    {
        store_ = std::make_unique<TALVENHistoryStore>(storeFolder_.path());
    }

    TALVENScanViewController& makeSection()
    {
        TALVENScanViewController& section = showSection(std::make_unique<TALVENScanViewController>(services(), *store_));
        EXPECT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));
        return section;
    }

    // Presses Scan and answers the panel with `folder`; the scan step has
    // been started when this returns true.
    bool startScan(TALVENScanViewController& section, const std::string& folder)
    {
        section.scanButtonPressed();
        QWidget* window = section.view()->window();
        if (!QTest::qWaitFor([&] { return OpenPanel::visiblePanel(window) != nullptr; }, kWaitMs))
            return false;
        return OpenPanel::chooseInVisiblePanel(window, QString::fromStdString(folder)) && section.isScanRunningNow();
    }

    // Scans `folder`, runs `whileRunning` once the scan has started, and
    // waits for the result or the cancellation to be shown.
    bool scan(TALVENScanViewController& section, const std::string& folder,
              const std::function<void()>& whileRunning = {})
    {
        QSignalSpy installed(&section, &TALVENScanViewController::resultInstalled);
        QSignalSpy stored(&section, &TALVENScanViewController::resultStored);
        if (!startScan(section, folder))
            return false;
        if (whileRunning)
            whileRunning();
        // A completed result is shown first and recorded after; a
        // cancelled one is not recorded, and leaves the result before it
        // (under its own folder) or no level at all.
        const QUrl scanned = QUrl::fromLocalFile(QString::fromStdString(folder));
        return QTest::qWaitFor([&] { return installed.count() > 0; }, kWaitMs)
               && QTest::qWaitFor([&] {
                      return stored.count() > 0 || !section.drillResults() || section.scanFolder() != scanned;
                  }, kWaitMs);
    }

    QTemporaryDir storeFolder_;
    std::unique_ptr<TALVENHistoryStore> store_;
};

void makeSmallTree(const TemporaryFolder& folder)
{
    folder.writeFile("big.bin", 5000);
    folder.writeFile("Sub/inner.txt", 3000);
    folder.writeFile("Sub/Deeper/x", 100);
    folder.writeFile("Sub/Deeper/a", 200);
}

// A file of `bytes` that takes no room on the disk.
void writeSparseFile(const TemporaryFolder& folder, const std::string& name, uint64_t bytes)
{
    folder.writeFile(name, 0);
    ASSERT_EQ(truncate(folder.file(name).c_str(), off_t(bytes)), 0) << name;
}

TEST_F(TALVENScanSectionPathsTest, aDismissedOpenPanelStartsNothing)
{
    TemporaryFolder folder;
    makeSmallTree(folder);
    TALVENScanViewController& section = makeSection();
    QWidget* window = section.view()->window();
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        section.scanButtonPressed();
        ASSERT_TRUE(QTest::qWaitFor([&] { return OpenPanel::visiblePanel(window) != nullptr; }, kWaitMs));
        ASSERT_TRUE(OpenPanel::cancelVisiblePanel(window));
        EXPECT_FALSE(section.isScanRunningNow());
        EXPECT_TRUE(shown(outlet<QWidget>(section, "scanButton")));
        EXPECT_TRUE(shown(outlet<QWidget>(section, "sortButton")));
        EXPECT_FALSE(shown(outlet<QWidget>(section, "cancelButton")));
        EXPECT_FALSE(shown(outlet<QWidget>(section, "scanProgress")));
        EXPECT_EQ(backgroundThreadsRunning(), 0);
        EXPECT_TRUE(section.scanArray().empty());
        EXPECT_TRUE(store_->allItems().empty());
    }
    // Scan still works afterwards.
    ASSERT_TRUE(scan(section, folder.path()));
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"big.bin", "Sub"}));
    EXPECT_EQ(store_->allItems().size(), 1u);
}

// The scan walks into a folder whose listing waits for the test, so it cannot
// end before Cancel, whatever the machine's speed.
TEST_F(TALVENScanSectionPathsTest, aCancelledScanShowsTheLastResultAgainAndRecordsNothing)
{
    TemporaryFolder small;
    makeSmallTree(small);
    std::vector<FuseNameTree::Entry> entries{{"a.bin", 4294967294ull, false}, {"held", 0, true},
                                             {"held/x", 5, false}};
    entries[1].held = true;
    FuseNameTree tree(entries);
    if (!tree.mounted())
        GTEST_SKIP() << "cannot mount a FUSE file system here";

    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(scan(section, small.path()));
    ASSERT_EQ(store_->allItems().size(), 1u);
    ASSERT_TRUE(notifier_.waitFor(1));
    const std::string total = text(outlet<QLabel>(section, "totalLabel"));
    const std::string date = text(outlet<QLabel>(section, "dateLabel"));
    const QString key = section.uuid();

    // While it runs: Scan and Sort give way to Cancel, the indicator and the
    // live line; the previous result can still be browsed.
    const bool ended = scan(section, tree.path(), [&] {
        ASSERT_TRUE(tree.waitUntilHeld(kHoldWait));
        EXPECT_TRUE(section.isScanRunningNow());
        EXPECT_FALSE(shown(outlet<QWidget>(section, "scanButton")));
        EXPECT_FALSE(shown(outlet<QWidget>(section, "sortButton")));
        EXPECT_TRUE(shown(outlet<QWidget>(section, "cancelButton")));
        EXPECT_TRUE(outlet<QWidget>(section, "cancelButton")->isEnabled());
        EXPECT_TRUE(shown(outlet<QWidget>(section, "scanProgress")));
        EXPECT_TRUE(shown(outlet<QWidget>(section, "scanCountLabel")));
        // The live line names the folder being scanned and counts the
        // 4,294,967,294 bytes listed so far; a screen reader reads it whole.
        const QLabel* live = outlet<QLabel>(section, "scanCountLabel");
        EXPECT_TRUE(QTest::qWaitFor([&] { return live->text().endsWith(QStringLiteral(", 4.29 GB")); }, kWaitMs))
            << text(live);
        EXPECT_EQ(text(live), "Scanning " + tree.path() + "\u2026 2 items, 4.29 GB");
        EXPECT_EQ(live->accessibleName(), live->text());
        EXPECT_GE(live->contentsRect().width(), live->fontMetrics().horizontalAdvance(live->text()))
            << "the line has the room of the buttons the scan hides";
        // The previous result stays on screen under its own path.
        EXPECT_EQ(text(section.folderNameField()), small.path());
        section.drillDownOneLevel("Sub");
        EXPECT_EQ(rowNames(section), (std::vector<std::string>{"inner.txt", "Deeper"}));
        section.cancelClicked();
        tree.releaseHeld();
    });
    ASSERT_TRUE(ended);
    EXPECT_FALSE(shown(outlet<QWidget>(section, "cancelButton")));
    EXPECT_FALSE(shown(outlet<QWidget>(section, "scanProgress")));
    EXPECT_FALSE(shown(outlet<QWidget>(section, "scanCountLabel")));
    EXPECT_TRUE(shown(outlet<QWidget>(section, "scanButton")));
    EXPECT_FALSE(section.isScanRunningNow());
    // The last completed result again, at the level it was browsed to.
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"inner.txt", "Deeper"}));
    EXPECT_EQ(text(section.folderNameField()), small.path() + "/Sub");
    EXPECT_EQ(section.drillDownPath(), small.path() + "/Sub");
    EXPECT_TRUE(shown(outlet<QWidget>(section, "backButton")));
    EXPECT_EQ(text(outlet<QLabel>(section, "dateLabel")), date);
    EXPECT_EQ(section.uuid(), key);
    EXPECT_EQ(section.scanFolder().toLocalFile().toStdString(), small.path());
    EXPECT_EQ(store_->allItems().size(), 1u) << "nothing recorded";
    ASSERT_TRUE(notifier_.waitFor(2));
    // The folder and what was counted when it stopped.
    EXPECT_EQ(notifier_.last().rfind("canceled folder " + tree.path() + " ", 0), 0u) << notifier_.last();

    // It is the section's result: up to its top, and a preference change
    // rebuilds its rows.
    section.drillUpOneLevel();
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"big.bin", "Sub"}));
    EXPECT_EQ(text(outlet<QLabel>(section, "totalLabel")), total);
    EXPECT_FALSE(shown(outlet<QWidget>(section, "backButton")));
    section.refreshTable();
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"big.bin", "Sub"}));
    EXPECT_EQ(section.scanResults().get(), section.drillResults().get());
}

// While a folder of the first level is still being walked, the map shows the
// first level as measured so far: the folder already walked with its whole
// total, the held one with what it has so far.
TEST_F(TALVENScanSectionPathsTest, theMapGrowsWithTheScan)
{
    std::vector<FuseNameTree::Entry> entries{{"done", 0, true}, {"done/x", 7000, false}, {"held", 0, true},
                                             {"held/y", 5, false}};
    entries[2].held = true;
    FuseNameTree tree(entries);
    if (!tree.mounted())
        GTEST_SKIP() << "cannot mount a FUSE file system here";
    defaults_->removeObjectForKey(TALVENFolderMap::shownKey());
    TALVENScanViewController& section = makeSection();
    TALVENTreemapView* view = section.folderMap()->view();
    ASSERT_NE(view, nullptr);

    const bool ended = scan(section, tree.path(), [&] {
        ASSERT_TRUE(tree.waitUntilHeld(kHoldWait));
        // The snapshot arrives with the next tick of the progress line.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const auto& level = view->frame().level;
            return level && level->itemName() == tree.path() && level->valueOfSubitems() == 7000 &&
                   view->frame().status == VNTTreemapLayout::Status::Laid;
        }, kWaitMs));
        std::vector<std::string> names;
        for (const auto& entry : view->largestEntries(10))
            names.push_back(entry.name);
        EXPECT_EQ(names, (std::vector<std::string>{"done"})) << "an empty folder takes no room yet";
        section.cancelClicked();
        tree.releaseHeld();
    });
    ASSERT_TRUE(ended);
}

// Cancel pressed in the same turn of the main thread as OK, before the scan
// step has started its scanner, which clears the scanner's own flag when it
// begins: the step asks again, and the scan ends cancelled. The scanned
// folder's own listing is held, so the scan cannot end first either way.
TEST_F(TALVENScanSectionPathsTest, cancelBeforeTheScanStepHasBegunStillCancels)
{
    std::vector<FuseNameTree::Entry> entries{{"held", 0, true}, {"held/x", 5, false}, {"held/y", 0, true},
                                             {"held/y/z", 7, false}};
    entries[0].held = true;
    FuseNameTree tree(entries);
    if (!tree.mounted())
        GTEST_SKIP() << "cannot mount a FUSE file system here";

    TALVENScanViewController& section = makeSection();
    QSignalSpy installed(&section, &TALVENScanViewController::resultInstalled);
    ASSERT_TRUE(startScan(section, tree.path() + "/held"));
    section.cancelClicked();
    ASSERT_TRUE(tree.waitUntilHeld(kHoldWait));
    tree.releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return installed.count() > 0; }, kWaitMs));

    EXPECT_FALSE(section.isScanRunningNow());
    EXPECT_TRUE(section.scanArray().empty());
    EXPECT_TRUE(store_->allItems().empty()) << "a cancelled scan is not recorded";
    EXPECT_EQ(text(outlet<QLabel>(section, "totalLabel")), "");
    ASSERT_TRUE(notifier_.waitFor(1));
    EXPECT_EQ(notifier_.last().rfind("canceled folder " + tree.path() + "/held ", 0), 0u) << notifier_.last();
}

// The body of the next test, run by it as the unprivileged user in a child
// process of its own; skipped when run on its own.
TEST_F(TALVENScanSectionPathsTest, unprivilegedChildScan)
{
    const char* folder = std::getenv(kChildFolderVariable);
    if (!folder)
        GTEST_SKIP() << "the body of unreadableFoldersGiveANoteAfterARealScan, run by it as an unprivileged user";
    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(scan(section, folder));
    const QLabel* note = outlet<QLabel>(section, "noteLabel");
    std::printf("NOTE:%s\nSHOWN:%d\nROWS:%zu\nRECORDS:%zu\n", text(note).c_str(), shown(note) ? 1 : 0,
                section.scanArray().size(), store_->allItems().size());
    // Each row's mark, as its icon's tooltip says it.
    for (int row = 0; row < static_cast<int>(section.scanArray().size()); ++row) {
        TALVENFolderCellView* cell = cellAt(section, row);
        if (cell && cell->iconImage())
            std::printf("MARK:%s=%s\n", cell->itemName().c_str(), cell->iconImage()->toolTip().toStdString().c_str());
    }
    std::printf("LISTBUTTON:%d\n", shown(section.view()->findChild<QWidget*>(QStringLiteral("unreadableButton"))) ? 1 : 0);
    // The list, and a drill from its last row.
    section.showUnreadableList();
    auto* list = section.view()->window()->findChild<TALVENUnreadableList*>();
    if (list) {
        std::printf("LIST:%d\n", list->table()->topLevelItemCount());
        for (int row = 0; row < list->table()->topLevelItemCount(); ++row)
            std::printf("ENTRY:%s|%s\n", list->table()->topLevelItem(row)->text(0).toStdString().c_str(),
                        list->table()->topLevelItem(row)->text(1).toStdString().c_str());
        list->openRow(list->table()->topLevelItemCount() - 1);
        QTest::qWait(50);
        std::printf("DRILLED:%s\n", section.drillDownPath().value_or("").c_str());
    }
    std::fflush(stdout);
}

// Runs this executable's unprivilegedChildScan on `folder` and gives back
// what it printed and how it ended.
std::string runChildScan(const std::string& folder)
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return "EXIT:no executable";
    self[length] = 0;
    int out[2];
    if (pipe(out) != 0)
        return "EXIT:no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        setenv(kChildFolderVariable, folder.c_str(), 1);
        execl(self, self, "--gtest_filter=TALVENScanSectionPathsTest.unprivilegedChildScan", nullptr);
        _exit(127);
    }
    close(out[1]);
    std::string printed;
    char buffer[4096];
    ssize_t got;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0)
        printed.append(buffer, std::size_t(got));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return printed + "EXIT:" + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// Root reads every folder, so the scan runs as the unprivileged user: two
// folders it may not list give the note, and the scan is shown and recorded.
TEST_F(TALVENScanSectionPathsTest, unreadableFoldersGiveANoteAfterARealScan)
{
    TemporaryFolder tmp;
    tmp.writeFile("open/visible", 10);
    tmp.writeFile("locked/inside", 5);
    tmp.writeFile("deep/locked/inside", 5);
    for (const char* path : {"", "/open", "/deep"})
        chmod((tmp.path() + path).c_str(), 0755);
    chmod(tmp.file("open/visible").c_str(), 0644);
    chmod(tmp.file("locked").c_str(), 0000);
    chmod(tmp.file("deep/locked").c_str(), 0000);

    const UnprivilegedRun run = vantory::test::runAsUnprivilegedUser(tmp.path(), [&] { return runChildScan(tmp.path()); });
    if (run.outcome == UnprivilegedRun::Outcome::CannotReach)
        GTEST_SKIP() << "the unprivileged user cannot reach the temporary folder (" << tmp.path() << ")";
    ASSERT_EQ(run.outcome, UnprivilegedRun::Outcome::Finished) << run.result;
    if (getuid() != 0 && run.result.find("NOTE:") == std::string::npos)
        GTEST_SKIP() << "not root: the child runs as this user";
    EXPECT_NE(run.result.find("NOTE:2 folders could not be read.\nSHOWN:1\nROWS:3\nRECORDS:1\n"), std::string::npos)
        << run.result;
    EXPECT_NE(run.result.find("EXIT:0"), std::string::npos) << run.result;
    // The marks: the folder that could not be read, the one above another
    // that could not be, and one that was read whole.
    for (const std::string line : {"MARK:locked=Could not be read: Permission denied\n",
                                   "MARK:deep=Something inside could not be read\n", "MARK:open=Drill down\n",
                                   "LISTBUTTON:1\n", "LIST:2\n"})
        EXPECT_NE(run.result.find(line), std::string::npos) << line << run.result;
    EXPECT_NE(run.result.find("ENTRY:" + tmp.path() + "/deep/locked|Permission denied\n"), std::string::npos)
        << run.result;
    EXPECT_NE(run.result.find("ENTRY:" + tmp.path() + "/locked|Permission denied\n"), std::string::npos)
        << run.result;
    EXPECT_NE(run.result.find("DRILLED:" + tmp.path() + "/"), std::string::npos) << run.result;
}

// Sort by name, drill down, then up: the level drilled up to comes in size
// order, with "Sort by name" offered again.
TEST_F(TALVENScanSectionPathsTest, drillingUpAfterNameOrderShowsSizeOrder)
{
    TemporaryFolder folder;
    makeSmallTree(folder);
    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(scan(section, folder.path()));
    TALVENButton* sort = outlet<TALVENButton>(section, "sortButton");

    section.drillDownOneLevel("Sub");
    section.drillDownOneLevel("Deeper");
    ASSERT_EQ(rowNames(section), (std::vector<std::string>{"a", "x"}));
    section.sortClicked();
    ASSERT_FALSE(section.sortBySizeFlag());
    ASSERT_EQ(sort->title().toStdString(), "Sort by size");

    section.drillUpOneLevel();
    EXPECT_EQ(section.drillDownPath(), folder.path() + "/Sub");
    EXPECT_TRUE(section.sortBySizeFlag());
    EXPECT_EQ(sort->title().toStdString(), "Sort by name");
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"inner.txt", "Deeper"}));

    // Name order at a level below the top, then up to the top.
    section.sortClicked();
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"Deeper", "inner.txt"}));
    section.drillUpOneLevel();
    EXPECT_EQ(section.drillDownPath(), folder.path());
    EXPECT_TRUE(section.sortBySizeFlag());
    EXPECT_EQ(sort->title().toStdString(), "Sort by name");
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"big.bin", "Sub"}));
    EXPECT_FALSE(shown(outlet<QWidget>(section, "backButton")));
}

// Empty folders make a level whose total is 0: every bar's share is no
// number, and each says 0.
TEST_F(TALVENScanSectionPathsTest, aLevelWhoseTotalIsZeroShowsNoShareAsZero)
{
    TemporaryFolder folder;
    folder.makeFolder("one");
    folder.makeFolder("two");
    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(scan(section, folder.path()));
    ASSERT_EQ(rowNames(section).size(), 2u);
    EXPECT_EQ(text(outlet<QLabel>(section, "totalLabel")), "0.00 KB");
    for (int row = 0; row < 2; ++row) {
        TALVENFolderCellView* cell = cellAt(section, row);
        ASSERT_TRUE(cell && cell->folderGraph());
        EXPECT_EQ(cell->folderGraph()->toolTip().toStdString(), " 0%") << row;
    }
}

// Sparse files whose sizes have the low 32 bits of -1 or -2: the record's
// total, the total label and the row read the size in units.
TEST_F(TALVENScanSectionPathsTest, largeTotalsAreRecordedAndShownInUnits)
{
    TALVENScanViewController& section = makeSection();
    for (const vantory::test::LargeSizeCase& c : vantory::test::kLargeSizeCases) {
        if (c.bytes > (uint64_t(1) << 40))
            continue; // beyond what a local file system's file holds
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        writeSparseFile(folder, "f", c.bytes);
        ASSERT_TRUE(scan(section, folder.path()));
        const auto record = store_->getMostRecentScan();
        ASSERT_TRUE(record);
        EXPECT_EQ(record->scanPath().toStdString(), folder.path());
        EXPECT_EQ(record->scanTotal().toStdString(), c.text);
        EXPECT_EQ(text(outlet<QLabel>(section, "totalLabel")), c.text);
        ASSERT_EQ(section.scanArray().size(), 1u);
        EXPECT_EQ(section.scanArray().front()->folderSizeAsString(), c.text);
        TALVENFolderCellView* cell = cellAt(section, 0);
        ASSERT_TRUE(cell && cell->folderSize());
        EXPECT_EQ(cell->folderSize()->text().toStdString(), c.text);
    }
}

// Counts past what a local file holds, served by FUSE: 2^53 + 1 bytes, and
// files adding up to 2^64 - 1, which is -1 as a signed 64-bit value.
TEST_F(TALVENScanSectionPathsTest, totalsPastTwoToTheFiftyThreeAreRecordedInUnits)
{
    const uint64_t maxFile = uint64_t(INT64_MAX);
    FuseNameTree tree({{"odd", 0, true},
                       {"odd/f", (uint64_t(1) << 53) + 1, false},
                       {"all", 0, true},
                       {"all/a", maxFile, false},
                       {"all/b", maxFile, false},
                       {"all/c", 1, false}});
    if (!tree.mounted())
        GTEST_SKIP() << "cannot mount a FUSE file system here";
    struct Case {
        const char* folder;
        const char* text;
    } cases[] = {{"odd", "9007.20 TB"}, {"all", "18446744.07 TB"}};
    TALVENScanViewController& section = makeSection();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ASSERT_TRUE(scan(section, tree.path() + "/" + c.folder));
        const auto record = store_->getMostRecentScan();
        ASSERT_TRUE(record);
        EXPECT_EQ(record->scanTotal().toStdString(), c.text);
        EXPECT_EQ(text(outlet<QLabel>(section, "totalLabel")), c.text);
    }
}

TEST(TALVENScanSectionTexts, theLiveLineReadsLargeCountsInUnits)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const vantory::test::LargeSizeCase& c : vantory::test::kLargeSizeCases) {
        VNTScanProgress progress;
        progress.entries = 2;
        progress.bytes = c.bytes;
        EXPECT_EQ(TALVENScanViewController::progressText(progress).toStdString(), std::string("2 items, ") + c.text)
            << c.name;
    }
    QLocale::setDefault(QLocale::system());
}

} // namespace
