// The search field of the folder-scan section on the offscreen platform:
// Ctrl+F, a table of queries with the rows they leave at each level (names
// with spaces, not UTF-8, markup, any case), the totals of the folders on
// the way, Escape, a search of an empty result, and a search while another
// scan runs, which applies to the new result once it is in.
#include "folders/TALVENFolderCellView.h"
#include "folders/TALVENScanViewController.h"
#include "folders/TALVENSearchController.h"
#include "history/TALVENHistoryStore.h"
#include "platform/OpenPanel.h"
#include "platform/TableView.h"
#include "platform/Threads.h"
#include "tests/folders/FolderSectionFixture.h"
#include "tests/support/qt/PrivateSessionBus.h"
#include "tests/support/std/FuseNameTree.h"
#include "tests/support/std/TemporaryFolder.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using vantory::test::FolderSectionFixture;
using vantory::test::FuseNameTree;
using vantory::test::PrivateSessionBus;
using vantory::test::TemporaryFolder;
using vantory::test::outlet;
using vantory::test::rowNames;
using vantory::test::shown;
using vantory::test::text;

// Upper bound in milliseconds for one wait, not a fixed delay: each wait returns as soon as its
// condition holds, so a large value costs time only when a test is failing.
constexpr int kWaitMs = 30000;

// Google Test builds a new fixture object for each test, so every test starts with its own store
// in its own temporary folder and no history passes from one to the next.
class TALVENSearchControllerTest : public FolderSectionFixture<TALVENScanViewController> {
protected:
    void SetUp() override
    {
        store_ = std::make_unique<TALVENHistoryStore>(storeFolder_.path());
    }

    // Ownership of the section moves into showSection, and the caller gets a reference to it. The
    // failed wait is an EXPECT because ASSERT macros need a function that returns void.
    TALVENScanViewController& makeSection()
    {
        TALVENScanViewController& section = showSection(std::make_unique<TALVENScanViewController>(services(), *store_));
        EXPECT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));
        return section;
    }

    // Returns false as soon as a step times out. `whileRunning` is called after the scan is seen
    // running and before its result is awaited, so a test can act while the previous result is
    // still on screen.
    bool scan(TALVENScanViewController& section, const std::string& folder,
              const std::function<void()>& whileRunning = {})
    {
        // Both spies exist before the scan starts, so a signal sent early is still counted.
        QSignalSpy installed(&section, &TALVENScanViewController::resultInstalled);
        QSignalSpy stored(&section, &TALVENScanViewController::resultStored);
        if (!vantory::test::pressScanAndChoose(section, folder, kWaitMs))
            return false;
        if (!QTest::qWaitFor([&] { return section.isScanRunningNow(); }, kWaitMs))
            return false;
        if (whileRunning)
            whileRunning();
        // Installing and storing are awaited separately. The second wait also ends when the
        // section has no drill results, so it does not depend on a store signal in that case.
        return QTest::qWaitFor([&] { return installed.count() > 0; }, kWaitMs) &&
               QTest::qWaitFor([&] { return stored.count() > 0 || !section.drillResults(); }, kWaitMs);
    }

    // Types `query` into the field and waits until its answer is on screen.
    static bool searchFor(TALVENFolderSection& section, const std::string& query)
    {
        TALVENSearchController* search = section.searchController();
        if (!search)
            return false;
        // The spy is made before the text is set, so an answer that comes at once is not missed.
        // QLineEdit sends no textChanged for text it already holds, so consecutive queries should
        // differ.
        QSignalSpy answered(search, &TALVENSearchController::searchShown);
        search->field()->setText(QString::fromUtf8(query.data(), qsizetype(query.size())));
        // The signal alone is not enough: the search must be idle and the level rebuilt before the
        // rows can be read.
        return QTest::qWaitFor([&] { return answered.count() > 0 && !search->isSearching() && !section.isBuildingLevel(); },
                               kWaitMs);
    }

    // Declared before the store, so the store is destroyed first, while its folder still exists.
    QTemporaryDir storeFolder_;
    std::unique_ptr<TALVENHistoryStore> store_;
};

TEST_F(TALVENSearchControllerTest, queriesLeaveTheMatchesAndTheFoldersOnTheWayInPlace)
{
    TemporaryFolder folder;
    // A lone 0xE9 byte at the end is not valid UTF-8. The name must reach the disk and come back
    // in the rows byte for byte.
    const std::string odd("caf\xe9", 4);
    folder.writeFile("Reports/annual report.PDF", 4000);
    folder.writeFile("Reports/old/report 1999.txt", 300);
    folder.writeFile("Reports/old/notes.txt", 20);
    folder.writeFile(odd + "/<b>menu</b>.html", 70);
    folder.writeFile(odd + "/report\xff.bin", 9);
    folder.writeFile("video.mkv", 2'000'000);
    folder.writeFile("readme", 5);

    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(scan(section, folder.path()));
    // Rows go by falling size: 2,000,000, then 4000 + 300 + 20 = 4320 for Reports, 70 + 9 = 79 for
    // the odd folder, and 5.
    ASSERT_EQ(rowNames(section), (std::vector<std::string>{"video.mkv", "Reports", odd, "readme"}));

    // Ctrl+F on the table opens the field with the focus in it.
    TALVENSearchController* search = section.searchController();
    ASSERT_TRUE(search);
    EXPECT_FALSE(shown(search->field()->parentWidget()));
    TableView* table = outlet<TableView>(section, "tableView");
    // A widget reports focus only in the active window, so the window is activated before the key
    // is sent.
    section.view()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(section.view()->window()));
    table->setFocus();
    QTest::keyClick(table, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return search->field()->hasFocus(); }, kWaitMs));

    struct Case {
        const char* name;
        std::string query;
        std::vector<std::string> top;
        // Sum of the matching files in units of 1000: "REPORT" keeps 4320 + 9 = 4329 bytes, shown
        // as 4.33 KB. An empty string skips the check.
        std::string total;
        std::vector<std::string> inReports; // rows after drilling into Reports, when shown
    };
    const std::vector<Case> cases = {
        // Reports matches by name and comes whole.
        {"name part in any case", "REPORT", {"Reports", odd}, "4.33 KB", {"annual report.PDF", "old"}},
        {"a space in the query", "t 1", {"Reports"}, "0.30 KB", {"old"}},
        {"markup stays text", "<b>", {odd}, "0.07 KB", {}},
        {"bytes that are not UTF-8 in the name", "t\xef\xbf\xbd", {}, "", {}},
        {"glob", "*.txt", {"Reports"}, "0.32 KB", {"old"}},
        {"size bound", ">1M", {"video.mkv"}, "2.00 MB", {}},
        {"nothing", "nothing-matches", {}, "", {}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(searchFor(section, c.query)) << c.name;
        EXPECT_EQ(rowNames(section), c.top) << c.name;
        if (!c.total.empty()) {
            EXPECT_EQ(text(outlet<QLabel>(section, "totalLabel")), c.total) << c.name;
        }
        if (!c.inReports.empty()) {
            section.drillDownOneLevel("Reports");
            ASSERT_TRUE(QTest::qWaitFor([&] { return !section.isBuildingLevel(); }, kWaitMs));
            EXPECT_EQ(rowNames(section), c.inReports) << c.name;
            // A new query keeps the current level, so the loop goes back to the top before the
            // next case compares top rows.
            section.drillUpOneLevel();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !section.isBuildingLevel(); }, kWaitMs));
        }
    }
    // Relies on the last case in the table being one without matches.
    EXPECT_EQ(text(search->countLabel()), "No matches");

    // A new query keeps the level on screen when the filtered tree has it,
    // and the whole result comes back there when the field is cleared.
    ASSERT_TRUE(searchFor(section, "report"));
    section.drillDownOneLevel("Reports");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section.isBuildingLevel(); }, kWaitMs));
    ASSERT_TRUE(searchFor(section, "notes"));
    // Only Reports/old/notes.txt matches, so Reports survives the filter and stays open. The
    // folder "old" is shown but not counted.
    EXPECT_EQ(section.drillDownPath(), folder.path() + "/Reports");
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"old"}));
    EXPECT_EQ(text(search->countLabel()), "1 match");
    QSignalSpy cleared(search, &TALVENSearchController::searchShown);
    QTest::keyClick(search->field(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cleared.count() > 0 && !section.isBuildingLevel(); }, kWaitMs));
    EXPECT_EQ(search->field()->text(), QString());
    EXPECT_EQ(section.drillDownPath(), folder.path() + "/Reports");
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"annual report.PDF", "old"}));
    EXPECT_FALSE(search->filteredTree());
    // A second Escape hides the field.
    QTest::keyClick(search->field(), Qt::Key_Escape);
    EXPECT_FALSE(shown(search->field()->parentWidget()));
}

TEST_F(TALVENSearchControllerTest, anEmptyResultAnswersNoMatches)
{
    TemporaryFolder folder;
    // The scan starts at the empty folder itself, so the result has no rows even before the
    // search.
    folder.makeFolder("nothing-here");
    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(scan(section, folder.path() + "/nothing-here"));
    ASSERT_TRUE(searchFor(section, "a"));
    EXPECT_TRUE(section.scanArray().empty());
    EXPECT_EQ(text(section.searchController()->countLabel()), "No matches");
}

// While another scan's listing is held, the search filters the result on
// screen; once the new result is in, the same text filters that one.
TEST_F(TALVENSearchControllerTest, aSearchDuringAScanAppliesToTheNewResultWhenItComes)
{
    TemporaryFolder small;
    small.writeFile("alpha.txt", 10);
    small.writeFile("beta.txt", 20);
    std::vector<FuseNameTree::Entry> entries{
        {"alpha-new.bin", 30, false}, {"held", 0, true}, {"held/alpha-deep", 5, false}, {"other", 7, false}};
    // Set before the tree is built from these entries, so that listing this folder blocks the scan
    // until releaseHeld.
    entries[1].held = true;
    FuseNameTree tree(entries);
    if (!tree.mounted())
        GTEST_SKIP() << "cannot mount a FUSE file system here";

    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(scan(section, small.path()));
    // Waiting for the held listing first ensures the scan cannot finish before the search has been
    // checked against the old result.
    const bool ended = scan(section, tree.path(), [&] {
        ASSERT_TRUE(tree.waitUntilHeld(std::chrono::milliseconds(kWaitMs)));
        ASSERT_TRUE(searchFor(section, "alpha"));
        EXPECT_EQ(rowNames(section), (std::vector<std::string>{"alpha.txt"}));
        tree.releaseHeld();
    });
    ASSERT_TRUE(ended);
    // The new result being in does not mean its filter is done, so the rows are part of the
    // condition. "other" drops out, and "held" stays for the file inside it.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !section.searchController()->isSearching() && !section.isBuildingLevel() &&
               section.searchController()->filteredTree() &&
               rowNames(section) == std::vector<std::string>{"alpha-new.bin", "held"};
    }, kWaitMs)) << testing::PrintToString(rowNames(section));
    // The matches are alpha-new.bin and held/alpha-deep; the folder on the way adds nothing.
    EXPECT_EQ(text(section.searchController()->countLabel()), "2 matches");
}

} // namespace
