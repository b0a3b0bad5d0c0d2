// What a scan counts, as the folder-scan section shows it: the preference
// chooses file sizes or space on disk for the next scan, the total, the
// record's total and the notification say which when it is space on disk
// (equal to du -s -x -B1 of the folder), and the result keeps it. A rescan
// of a folder the history knows shows a filling bar, not the busy one.

#include "folders/TALVENFolderCellView.h"
#include "folders/TALVENScanCellFiller.h"
#include "folders/TALVENScanViewController.h"
#include "history/TALVENHistoryItem.h"
#include "history/TALVENHistoryStore.h"
#include "platform/OpenPanel.h"
#include "scan/VNTTreeArchive.h"
#include "tests/folders/FolderSectionFixture.h"
#include "tests/support/qt/PrivateSessionBus.h"
#include "tests/support/std/TemporaryFolder.h"

#include <QFile>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using vantory::test::FolderSectionFixture;
using vantory::test::PrivateSessionBus;
using vantory::test::TemporaryFolder;
using vantory::test::outlet;
using vantory::test::text;

constexpr int kWaitMs = 30000;

// du's own count of the folder, in bytes; 0 when du cannot be run.
uint64_t duBytes(const std::string& folder)
{
    const std::string command = "du -s -x -B1 '" + folder + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return 0;
    unsigned long long bytes = 0;
    const int read = std::fscanf(pipe, "%llu", &bytes);
    ::pclose(pipe);
    return read == 1 ? bytes : 0;
}

class TALVENScanMeasureTest : public FolderSectionFixture<TALVENScanViewController> {
protected:
    void SetUp() override
    {
        store_ = std::make_unique<TALVENHistoryStore>(storeFolder_.path());
    }

    TALVENScanViewController& makeSection()
    {
        return showSection(std::make_unique<TALVENScanViewController>(services(), *store_));
    }

    // Scans `folder` through the panel; `started` runs once the scan runs.
    bool scan(TALVENScanViewController& section, const std::string& folder,
              const std::function<void()>& started = {})
    {
        QSignalSpy stored(&section, &TALVENScanViewController::resultStored);
        if (!vantory::test::pressScanAndChoose(section, folder, kWaitMs))
            return false;
        if (!QTest::qWaitFor([&] { return section.isScanRunningNow(); }, kWaitMs))
            return false;
        if (started)
            started();
        return QTest::qWaitFor([&] { return stored.count() > 0; }, kWaitMs);
    }

    QTemporaryDir storeFolder_;
    std::unique_ptr<TALVENHistoryStore> store_;
};

TEST_F(TALVENScanMeasureTest, theNextScanCountsWhatThePreferenceSaysAndEveryTotalSaysWhich)
{
    TemporaryFolder folder;
    folder.writeFile("a/one", 10000);
    folder.writeFile("b/two", 3000);
    // A sparse file: a large length, almost no blocks.
    {
        const int fd = ::open(folder.file("sparse").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 50'000'000), 0);
        ::close(fd);
    }
    // A file with a second link in another folder counts once.
    ASSERT_EQ(::link(folder.file("a/one").c_str(), folder.file("b/one-again").c_str()), 0);
    const std::string path = folder.path();

    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));
    auto* bar = outlet<QProgressBar>(section, "scanProgress");
    ASSERT_TRUE(bar);

    // File sizes, the default: no word after the figures; nothing known of
    // the folder yet, so the bar is the busy one.
    int firstMaximum = -1;
    ASSERT_TRUE(scan(section, path, [&] { firstMaximum = bar->maximum(); }));
    EXPECT_EQ(firstMaximum, 0);
    EXPECT_EQ(section.shownMeasure(), VNTSizeMeasure::FileSize);
    // File sizes are lengths: each link of a file shows its length.
    EXPECT_FLOAT_EQ(section.scanTotal(), 50'000'000.0f + 10000 + 10000 + 3000);
    const std::string sizes = text(outlet<QLabel>(section, "totalLabel"));
    EXPECT_EQ(sizes.find("on disk"), std::string::npos) << sizes;
    ASSERT_EQ(store_->allItems().size(), 1u);
    const uint64_t entries = store_->allItems().front()->scanEntries();
    EXPECT_EQ(entries, 6u) << "a, b, their three links and the sparse file";

    // The count is kept in the history file: a store reading it again has it.
    {
        auto again = std::make_unique<TALVENHistoryStore>(storeFolder_.path());
        ASSERT_EQ(again->allItems().size(), 1u);
        EXPECT_EQ(again->allItems().front()->scanEntries(), entries);
    }

    // Space on disk: the rescan fills a bar, measured against the record.
    preferences_.sizeMeasure = 1;
    int secondMaximum = -1;
    ASSERT_TRUE(scan(section, path, [&] { secondMaximum = bar->maximum(); }));
    EXPECT_EQ(secondMaximum, 100);
    EXPECT_EQ(section.shownMeasure(), VNTSizeMeasure::DiskUsage);
    const uint64_t du = duBytes(path);
    ASSERT_GT(du, 0u) << "du could not be run";
    // du's figure, the scanned folder's own blocks included.
    EXPECT_EQ(section.scanResults()->valueOfSubitems(), du);
    EXPECT_FLOAT_EQ(section.scanTotal(), static_cast<float>(du));
    const std::string disk = text(outlet<QLabel>(section, "totalLabel"));
    EXPECT_NE(disk.find(" on disk"), std::string::npos) << disk;
    // a and b share one file: each size's tooltip has both figures. (The
    // sparse file takes no block: no row above the 1-byte limit.)
    const auto sizeTip = [&](const std::string& name) {
        for (int row = 0; row < static_cast<int>(section.scanArray().size()); ++row) {
            TALVENFolderCellView* cell = cellAt(section, row);
            if (cell && cell->itemName() == name && cell->folderSize())
                return cell->folderSize()->toolTip().toStdString();
        }
        return std::string("(no row)");
    };
    EXPECT_EQ(sizeTip("a").rfind("Its tree: ", 0), 0u) << sizeTip("a");
    EXPECT_NE(sizeTip("b").find("Only in it: "), std::string::npos) << sizeTip("b");
    EXPECT_EQ(sizeTip("sparse"), "(no row)");

    const auto records = store_->allItems();
    ASSERT_EQ(records.size(), 2u);
    std::shared_ptr<TALVENHistoryItem> newest = records.front()->scanDate() > records.back()->scanDate()
                                                    ? records.front()
                                                    : records.back();
    EXPECT_EQ(newest->scanTotal().toStdString(), disk) << "the history cell says it as the total does";
    std::string error;
    auto stored = VNTTreeArchive::readRootFromFile(QFile::encodeName(newest->scanFilePath()).toStdString(), &error);
    ASSERT_TRUE(stored) << error;
    EXPECT_EQ(stored->sizeMeasure(), VNTSizeMeasure::DiskUsage);
    // Each scan's end says its total in its own measure.
    ASSERT_TRUE(notifier_.waitFor(2));
    EXPECT_EQ(notifier_.notifications().front().rfind("completed folder " + path + " " + sizes + " key ", 0), 0u)
        << notifier_.notifications().front();
    EXPECT_EQ(notifier_.notifications().back().rfind("completed folder " + path + " " + disk + " key ", 0), 0u)
        << notifier_.notifications().back();

    // Loading the file-size record back shows file sizes again: a result
    // keeps its own measure whatever the preference says now.
    std::shared_ptr<TALVENHistoryItem> older = newest == records.front() ? records.back() : records.front();
    QSignalSpy installed(&section, &TALVENScanViewController::resultInstalled);
    section.loadHistoryItem(older->scanKey());
    ASSERT_TRUE(QTest::qWaitFor([&] { return installed.count() > 0; }, kWaitMs));
    EXPECT_EQ(section.shownMeasure(), VNTSizeMeasure::FileSize);
    EXPECT_EQ(text(outlet<QLabel>(section, "totalLabel")), sizes);
    EXPECT_EQ(sizeTip("a"), "") << "file sizes know no links";
}

TEST(TALVENScanMeasureTexts, theLiveLineSaysTheMeasureAndTheTimeLeft)
{
    VNTScanProgress progress;
    progress.entries = 1234;
    progress.bytes = 2'500'000;
    EXPECT_EQ(TALVENFolderSection::progressText(progress).toStdString(), "1,234 items, 2.50 MB");
    EXPECT_EQ(TALVENScanCellFiller::linkSharesText({4000, 1000, true}).toStdString(),
              "Its tree: 4.00 KB on disk\nOnly in it: 1.00 KB on disk (the rest is shared through hard links)");
    EXPECT_EQ(TALVENScanCellFiller::linkSharesText({4000, 4000, false}).toStdString(), "");
    EXPECT_EQ(TALVENFolderSection::progressText(progress, VNTSizeMeasure::DiskUsage).toStdString(),
              "1,234 items, 2.50 MB on disk");
    struct Case {
        int percent;
        std::optional<double> left;
        const char* text;
    };
    for (const Case& c : {Case{3, std::nullopt, "1,234 items, 2.50 MB, 3%"},
                          Case{40, 0.4, "1,234 items, 2.50 MB, 40%, less than a second left"},
                          Case{40, 20.4, "1,234 items, 2.50 MB, 40%, about 20 s left"},
                          Case{12, 200.0, "1,234 items, 2.50 MB, 12%, about 3 min left"}}) {
        const VNTScanEstimate::Reading reading{c.percent, c.left};
        EXPECT_EQ(TALVENFolderSection::progressText(progress, VNTSizeMeasure::FileSize, &reading).toStdString(),
                  c.text);
    }
}

} // namespace
