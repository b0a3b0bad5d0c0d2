// The folder-scan section's comparison page on the offscreen platform: two
// records of one folder compared (in either order), the caption, totals and
// rows as drawn, drilling, Back, the side panel's rows, both orders; the
// "Compare with the previous scan" button; records that cannot be
// compared leave the results page on screen with a note.
#include "folders/TALVENCompareCellView.h"
#include "folders/TALVENComparePage.h"
#include "folders/TALVENScanViewController.h"
#include "controls/ControlsRegistration.h"
#include "controls/TALVENButton.h"
#include "history/TALVENHistoryCellView.h"
#include "history/TALVENHistoryItem.h"
#include "history/TALVENHistoryRequests.h"
#include "history/TALVENHistoryViewController.h"
#include "history/TALVENHistoryStore.h"
#include "scan/VNTThreadedScanner.h"
#include "scan/VNTTreeArchive.h"
#include "tests/support/std/TemporaryFolder.h"
#include "tests/folders/FolderSectionFixture.h"
#include "tests/support/qt/PrivateSessionBus.h"
#include "tests/support/qt/TALVENHistoryStoreTesting.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using vantory::test::FolderSectionFixture;
using vantory::test::PrivateSessionBus;
using vantory::test::outlet;

constexpr int kWaitMs = 30000;

class TALVENComparePageTest : public FolderSectionFixture<TALVENScanViewController> {
protected:
    void SetUp() override
    {
        setUpDelegate(&PrivateSessionBus::instance());
        store_ = TALVENHistoryStoreTesting::storeOnFolder(storeFolder_.path());
        for (const auto& item : store_->allItems())
            store_->removeItem(item);
    }

    std::shared_ptr<TALVENHistoryItem> record(const VNTFileContainer& root, const QString& path, const QDateTime& date)
    {
        auto item = std::make_shared<TALVENHistoryItem>(path, QStringLiteral("1 KB"));
        item->setScanDate(date);
        EXPECT_TRUE(VNTTreeArchive::writeRootToFile(root, QFile::encodeName(item->scanFilePath()).toStdString()));
        store_->addItem(item);
        EXPECT_TRUE(store_->saveChanges());
        return item;
    }

    TALVENScanViewController& makeSection()
    {
        auto& section = showSection(std::make_unique<TALVENScanViewController>(*store_));
        QSignalSpy installed(&section, &TALVENScanViewController::resultInstalled);
        (void)section.view();
        if (!store_->allItems().empty()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return installed.count() > 0; }, kWaitMs));
        }
        return section;
    }

    bool compare(TALVENScanViewController& section, const QString& a, const QString& b)
    {
        QSignalSpy shown(&section, &TALVENScanViewController::comparisonShown);
        section.compareHistoryItems(a, b);
        return QTest::qWaitFor([&] { return shown.count() > 0; }, kWaitMs);
    }

    // The accessible text of every cell on screen, in row order.
    static std::vector<std::string> cellTexts(TALVENComparePage& page)
    {
        std::vector<std::string> texts;
        (void)QTest::qWaitFor([&] { return page.tableView()->numberOfRows() == 0 || page.tableView()->viewAtRow(0); }, 5000);
        for (int row = 0; row < page.tableView()->numberOfRows(); ++row)
            if (auto* cell = qobject_cast<TALVENCompareCellView*>(page.tableView()->viewAtRow(row)))
                texts.push_back(cell->accessibleName().toStdString());
        return texts;
    }

    QTemporaryDir storeFolder_;
    std::unique_ptr<TALVENHistoryStore> store_;
};

TEST_F(TALVENComparePageTest, twoRecordsOfOneFolderShowTheirChangesLevelByLevel)
{
    auto before = VNTFileContainer::make("/data", 0);
    before->appendItem("grow.txt", 1000);
    before->appendItem("gone.txt", 500);
    before->appendItem("<b>same</b>", 10);
    VNTFileContainer* docs = before->appendContainer("docs", 0);
    docs->appendItem("a", 100);
    auto after = VNTFileContainer::make("/data", 0);
    after->appendItem("grow.txt", 3000);
    after->appendItem("<b>same</b>", 10);
    docs = after->appendContainer("docs", 0);
    docs->appendItem("a", 50);
    docs->appendItem("\xff new", 4000);
    const QDateTime thenDate(QDate(2026, 12, 1), QTime(10, 0));
    auto older = record(*before, QStringLiteral("/data"), thenDate);
    auto newer = record(*after, QStringLiteral("/data"), thenDate.addDays(30));

    TALVENScanViewController& section = makeSection();
    // The newest record is on screen, and has an earlier one.
    ASSERT_TRUE(section.compareButton());
    EXPECT_FALSE(section.compareButton()->isHidden());
    EXPECT_FALSE(section.isShowingComparison());

    // Newer first: the older is still "then".
    ASSERT_TRUE(compare(section, newer->scanKey(), older->scanKey()));
    EXPECT_TRUE(section.isShowingComparison());
    TALVENComparePage& page = *section.comparePage();
    EXPECT_EQ(page.captionLabel()->text(),
              TALVENComparePage::captionText(QStringLiteral("/data"),
                                             TALVENViewController::formatDate(thenDate, TALVENViewController::DateStyle::MediumStyle,
                                                                              TALVENViewController::DateStyle::ShortStyle)));
    EXPECT_EQ(page.totalsLabel()->text().toStdString(), "Then 1.61 KB   Now 7.06 KB   Difference +5.45 KB");
    EXPECT_EQ(cellTexts(page), (std::vector<std::string>{
                                   "docs, folder, Grown, then 0.10 KB, now 4.05 KB, difference +3.95 KB",
                                   "grow.txt, file, Grown, then 1.00 KB, now 3.00 KB, difference +2.00 KB",
                                   "gone.txt, file, Gone, then 0.50 KB, now \u2014, difference -0.50 KB",
                                   "<b>same</b>, file, Same, then 0.01 KB, now 0.01 KB, difference 0.00 KB",
                               }));

    // Into docs and back; the bar of the largest change is whole.
    EXPECT_FLOAT_EQ(page.level().rows().front().barFraction, 1.0f);
    page.drillDown("docs");
    EXPECT_EQ(page.levelPath(), "docs");
    EXPECT_EQ(page.captionLabel()->text().left(23), QStringLiteral("Changes in /data/docs s"));
    EXPECT_FALSE(page.backButton()->isHidden());
    EXPECT_EQ(cellTexts(page), (std::vector<std::string>{
                                   "\xef\xbf\xbd new, file, New, then \u2014, now 4.00 KB, difference +4.00 KB",
                                   "a, file, Shrunk, then 0.10 KB, now 0.05 KB, difference -0.05 KB",
                               }));
    page.backButton()->click();
    EXPECT_EQ(page.levelPath(), "");
    EXPECT_TRUE(page.backButton()->isHidden());

    // The side panel: the folder whose own files grew most opens.
    ASSERT_GE(page.ownGrowthList()->count(), 1);
    EXPECT_EQ(page.ownGrowthList()->item(0)->text(), QStringLiteral("+3.95 KB  docs"));
    emit page.ownGrowthList()->itemClicked(page.ownGrowthList()->item(0));
    EXPECT_EQ(page.levelPath(), "docs");

    // By name, and back to the largest change first.
    page.toggleOrder();
    EXPECT_EQ(page.level().rows().front().entry.name, "a");
    EXPECT_EQ(page.sortButton()->text(), QStringLiteral("Sort by change"));
    page.toggleOrder();
    EXPECT_EQ(page.level().rows().front().entry.name, "\xff new");

    // Close: the results page again.
    page.closeButton()->click();
    EXPECT_FALSE(section.isShowingComparison());
    // And the section's own button compares the result on screen with its previous scan.
    QSignalSpy shown(&section, &TALVENScanViewController::comparisonShown);
    section.compareButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() > 0; }, kWaitMs));
    EXPECT_TRUE(section.isShowingComparison());
    EXPECT_EQ(page.levelPath(), "");
}

// The window's part: the history's compare requests go to the folder-scan section.
class CompareForwarder : public TALVENHistoryRequests {
public:
    explicit CompareForwarder(TALVENScanViewController& section)
        : section_(section)
    {
        TALVENHistoryRequests::install(this);
    }
    ~CompareForwarder() override { TALVENHistoryRequests::uninstall(this); }
    void scanClicked() override {}
    void loadHistoryItem(const QString& key) override { (void)key; }
    void compareHistoryItems(const QString& firstKey, const QString& secondKey) override
    {
        ++requests;
        section_.compareHistoryItems(firstKey, secondKey);
    }
    int requests = 0;

private:
    TALVENScanViewController& section_;
};

// Two rows of the history chosen with Ctrl+click, in either order, are
// compared older against newer; one row compares with its previous scan;
// two folders leave a note in the history and ask for nothing.
TEST_F(TALVENComparePageTest, twoHistoryRowsChosenWithCtrlAreCompared)
{
    registerControlClasses();
    TableView::registerInterfaceClasses();
    TALVENHistoryCellView::registerInterfaceClass();
    auto first = VNTFileContainer::make("/data", 0);
    first->appendItem("f", 1000);
    auto second = VNTFileContainer::make("/data", 0);
    second->appendItem("f", 2000);
    auto third = VNTFileContainer::make("/data", 0);
    third->appendItem("f", 7000);
    const QDateTime date(QDate(2026, 12, 1), QTime(10, 0));
    auto oldest = record(*first, QStringLiteral("/data"), date);
    auto middle = record(*second, QStringLiteral("/data"), date.addDays(1));
    auto other = record(*first, QStringLiteral("/other"), date.addDays(2));
    auto newest = record(*third, QStringLiteral("/data"), date.addDays(3));

    TALVENScanViewController& section = makeSection();
    CompareForwarder forwarder(section);
    TALVENHistoryViewController history(*store_);
    QWidget* view = history.view();
    ASSERT_TRUE(view);
    view->resize(800, 500);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    auto* table = qvariant_cast<TableView*>(history.property("tableView"));
    ASSERT_TRUE(table && history.compareButton());
    // Newest first: newest, other, middle, oldest.
    ASSERT_EQ(history.historyArray().size(), 4u);
    ASSERT_EQ(history.historyArray()[3]->scanKey(), oldest->scanKey());
    const auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, table->rectOfRow(row).center());
    };
    const auto totals = [&] { return section.comparePage()->totalsLabel()->text().toStdString(); };
    const auto pressCompare = [&] {
        QSignalSpy shown(&section, &TALVENScanViewController::comparisonShown);
        history.compareButton()->click();
        return QTest::qWaitFor([&] { return shown.count() > 0; }, kWaitMs);
    };

    // The newest and the oldest, newest chosen first: then is the oldest.
    click(0, Qt::NoModifier);
    EXPECT_EQ(history.compareButton()->text(), QStringLiteral("Compare with the previous scan"));
    click(3, Qt::ControlModifier);
    EXPECT_EQ(table->selectedRowIndexes(), (std::vector<int>{0, 3}));
    EXPECT_TRUE(history.compareButton()->isEnabled());
    EXPECT_EQ(history.compareButton()->text(), QStringLiteral("Compare the two selected scans"));
    ASSERT_TRUE(pressCompare());
    EXPECT_EQ(totals(), "Then 1.00 KB   Now 7.00 KB   Difference +6.00 KB");
    EXPECT_NE(section.comparePage()->captionLabel()->text().indexOf(TALVENHistoryViewController::dateText(date)), -1);

    // The middle and the oldest, the older chosen first.
    click(3, Qt::NoModifier);
    click(2, Qt::ControlModifier);
    ASSERT_TRUE(pressCompare());
    EXPECT_EQ(totals(), "Then 1.00 KB   Now 2.00 KB   Difference +1.00 KB");

    // One row: its previous scan (the middle one, not the oldest).
    click(0, Qt::NoModifier);
    ASSERT_TRUE(pressCompare());
    EXPECT_EQ(totals(), "Then 2.00 KB   Now 7.00 KB   Difference +5.00 KB");

    // Two folders: a note in the history, nothing asked; a new choice takes it away.
    const int asked = forwarder.requests;
    click(1, Qt::ControlModifier);
    EXPECT_TRUE(history.compareButton()->isEnabled());
    history.compareButton()->click();
    EXPECT_EQ(forwarder.requests, asked);
    EXPECT_EQ(history.noteText(), TALVENHistoryViewController::twoFoldersText(*newest, *other));
    EXPECT_NE(history.noteText().indexOf(QStringLiteral("/other")), -1);
    click(2, Qt::NoModifier);
    EXPECT_TRUE(history.noteText().isEmpty());

    // Three rows: nothing to compare.
    click(1, Qt::ShiftModifier);
    click(0, Qt::ControlModifier);
    EXPECT_EQ(table->selectedRowIndexes().size(), 3u);
    EXPECT_FALSE(history.compareButton()->isEnabled());
    EXPECT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));
}

// Results of two measures, records of two folders and a missing result
// file: a note, and the results page stays.
// Two results counting space on disk: the caption says so, as every other
// size of such a result does.
TEST_F(TALVENComparePageTest, theCaptionSaysSpaceOnDisk)
{
    auto before = VNTFileContainer::make("/data", 0);
    before->appendItem("a", 4096);
    before->setSizeMeasure(VNTSizeMeasure::DiskUsage);
    auto after = VNTFileContainer::make("/data", 0);
    after->appendItem("a", 8192);
    after->setSizeMeasure(VNTSizeMeasure::DiskUsage);
    const QDateTime thenDate(QDate(2026, 12, 1), QTime(10, 0));
    auto older = record(*before, QStringLiteral("/data"), thenDate);
    auto newer = record(*after, QStringLiteral("/data"), thenDate.addDays(1));
    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(compare(section, newer->scanKey(), older->scanKey()));
    const std::string caption = section.comparePage()->captionLabel()->text().toStdString();
    EXPECT_EQ(caption.substr(caption.size() - std::string(", space on disk").size()), ", space on disk") << caption;
}

TEST_F(TALVENComparePageTest, resultsThatCannotBeComparedLeaveANote)
{
    auto sizes = VNTFileContainer::make("/data", 0);
    sizes->appendItem("f", 10);
    auto usage = VNTFileContainer::make("/data", 0);
    usage->appendItem("f", 4096);
    usage->setSizeMeasure(VNTSizeMeasure::DiskUsage);
    const QDateTime date(QDate(2026, 12, 1), QTime(10, 0));
    auto a = record(*sizes, QStringLiteral("/data"), date);
    auto b = record(*usage, QStringLiteral("/data"), date.addDays(1));
    auto other = record(*sizes, QStringLiteral("/other"), date.addDays(2));
    auto missing = record(*sizes, QStringLiteral("/other"), date.addDays(3));
    QFile::remove(missing->scanFilePath());

    TALVENScanViewController& section = makeSection();
    QLabel* note = outlet<QLabel>(section, "noteLabel");
    const auto failure = [&](const QString& first, const QString& second) {
        QSignalSpy failed(&section, &TALVENScanViewController::comparisonFailed);
        section.compareHistoryItems(first, second);
        EXPECT_TRUE(QTest::qWaitFor([&] { return failed.count() > 0; }, kWaitMs));
        EXPECT_FALSE(section.isShowingComparison());
        EXPECT_FALSE(section.comparePage()->hasComparison());
        return note->text().toStdString();
    };
    EXPECT_NE(failure(a->scanKey(), b->scanKey()).find("only results of one measure can be compared"), std::string::npos);
    EXPECT_NE(failure(a->scanKey(), other->scanKey()).find("they are of two folders, /data and /other"), std::string::npos);
    EXPECT_NE(failure(other->scanKey(), missing->scanKey()).find("the later result could not be read"), std::string::npos);
}

// A folder moved (and grown) between two scans of a folder on disk, stored
// and read back as records: moved on both sides, with where to and from.
TEST_F(TALVENComparePageTest, aMovedFolderShowsWhereItWentAndCameFrom)
{
    vantory::test::TemporaryFolder tmp;
    tmp.writeFile("Photos/a.jpg", 1000);
    tmp.writeFile("Archive/keep", 10);
    const auto scanned = [&tmp] {
        VNTThreadedScanner scanner(2);
        auto root = scanner.scanRootFolder(tmp.path());
        scanner.waitUntilFinished();
        return root;
    };
    const QDateTime date(QDate(2026, 12, 1), QTime(10, 0));
    const QString folder = QString::fromStdString(tmp.path());
    auto older = record(*scanned(), folder, date);
    ASSERT_EQ(std::rename(tmp.file("Photos").c_str(), tmp.file("Archive/Photos").c_str()), 0);
    tmp.writeFile("Archive/Photos/b.jpg", 500);
    auto newer = record(*scanned(), folder, date.addDays(1));

    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(compare(section, older->scanKey(), newer->scanKey()));
    TALVENComparePage& page = *section.comparePage();
    EXPECT_EQ(cellTexts(page), (std::vector<std::string>{
                                   "Archive, folder, Grown, then 0.01 KB, now 1.51 KB, difference +1.50 KB",
                                   "Photos, folder, Moved to Archive/Photos, then 1.00 KB, now \u2014, difference \u2014",
                               }));
    page.drillDown("Archive");
    EXPECT_EQ(cellTexts(page), (std::vector<std::string>{
                                   "Photos, folder, Moved from Photos, grown, then 1.00 KB, now 1.50 KB, difference +0.50 KB",
                                   "keep, file, Same, then 0.01 KB, now 0.01 KB, difference 0.00 KB",
                               }));
    // Inside, the moved folder is compared with itself where it was.
    page.drillDown("Photos");
    EXPECT_EQ(cellTexts(page), (std::vector<std::string>{
                                   "b.jpg, file, New, then \u2014, now 0.50 KB, difference +0.50 KB",
                                   "a.jpg, file, Same, then 1.00 KB, now 1.00 KB, difference 0.00 KB",
                               }));
}

} // namespace
