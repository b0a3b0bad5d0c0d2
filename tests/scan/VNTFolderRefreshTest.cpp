// Refreshing one folder of a result: after changes under that folder (grown,
// shrunk, deleted, added, a file grown in place) the refreshed tree equals a
// fresh full scan, totals above included; a vanished folder and a folder
// replaced by a file; the old tree is left as it was; cancellation; splicing
// and the names of a path below the root.
#include "scan/VNTFolderRefresh.h"
#include "scan/VNTThreadedScanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/std/FuseNameTree.h"
#include "tests/support/std/TemporaryFolder.h"

namespace {

using vantory::test::FuseNameTree;
using vantory::test::TemporaryFolder;
using Outcome = VNTFolderRefresh::Outcome;

std::shared_ptr<VNTFileContainer> scan(const std::string& path, VNTSizeMeasure measure = VNTSizeMeasure::FileSize)
{
    VNTThreadedScanner scanner(4, measure);
    auto root = scanner.scanRootFolder(path);
    scanner.waitUntilFinished();
    return root;
}

// Every entry with its size (a folder's total), sorted, so listing order
// does not matter.
void collect(const VNTFileContainer& folder, const std::string& prefix, std::vector<std::string>& out)
{
    for (const VNTFileItem* child : folder.subitems()) {
        const std::string path = prefix + "/" + std::string(child->itemName());
        const VNTFileContainer* sub = child->asContainer();
        out.push_back(path + (sub ? "/ " + std::to_string(sub->valueOfSubitems()) : " " + std::to_string(child->itemSize())));
        if (sub)
            collect(*sub, path, out);
    }
}

std::vector<std::string> dump(const VNTFileContainer& root)
{
    std::vector<std::string> out{"total " + std::to_string(root.valueOfSubitems())};
    collect(root, "", out);
    std::sort(out.begin(), out.end());
    return out;
}

void resize(const std::string& path, std::size_t size)
{
    std::filesystem::resize_file(path, size);
}

void makeFixture(const TemporaryFolder& folder)
{
    folder.writeFile("top.bin", 1000);
    folder.writeFile("work/grow.bin", 100);
    folder.writeFile("work/shrink.bin", 5000);
    folder.writeFile("work/gone.bin", 70);
    folder.writeFile("work/inplace.log", 10);
    folder.writeFile("work/deep/a/b.bin", 300);
    folder.writeFile("work/deep/gone/x", 40);
    folder.writeFile("other/keep.bin", 2000);
}

TEST(VNTFolderRefresh, aRefreshedFolderEqualsAFreshFullScan)
{
    for (const VNTSizeMeasure measure : {VNTSizeMeasure::FileSize, VNTSizeMeasure::DiskUsage}) {
        TemporaryFolder folder;
        makeFixture(folder);
        const auto before = scan(folder.path(), measure);
        const std::vector<std::string> oldDump = dump(*before);

        resize(folder.file("work/grow.bin"), 90000);
        resize(folder.file("work/shrink.bin"), 5);
        std::remove(folder.file("work/gone.bin").c_str());
        std::filesystem::remove_all(folder.file("work/deep/gone"));
        folder.writeFile("work/new/added.bin", 777);
        // Appending to a file leaves its folder's times as they were.
        if (std::FILE* log = std::fopen(folder.file("work/inplace.log").c_str(), "a")) {
            std::fputs(std::string(4096, 'x').c_str(), log);
            std::fclose(log);
        }

        VNTFolderRefresh refresh(2);
        const VNTFolderRefresh::Result result = refresh.refresh(before, {"work"});
        ASSERT_EQ(result.outcome, Outcome::Refreshed);
        ASSERT_TRUE(result.tree);
        EXPECT_EQ(dump(*result.tree), dump(*scan(folder.path(), measure)));
        EXPECT_EQ(result.tree->itemName(), folder.path());
        EXPECT_EQ(result.tree->sizeMeasure(), measure);
        EXPECT_EQ(dump(*before), oldDump) << "the old tree is left as it was";
        if (measure == VNTSizeMeasure::FileSize) {
            EXPECT_EQ(result.oldSize, 100u + 5000 + 70 + 10 + 300 + 40);
            EXPECT_EQ(result.newSize, 90000u + 5 + 10 + 4096 + 300 + 777);
            EXPECT_EQ(result.tree->valueOfSubitems(), 1000u + 2000 + result.newSize);
        }
        // Parents are linked in the new tree.
        for (const VNTFileItem* child : result.tree->subitems()) {
            if (const VNTFileContainer* sub = child->asContainer()) {
                EXPECT_EQ(sub->parentContainer(), result.tree.get());
            }
        }
    }
}

TEST(VNTFolderRefresh, aDeeperFolderAndTheRootItself)
{
    TemporaryFolder folder;
    makeFixture(folder);
    const auto before = scan(folder.path());
    folder.writeFile("work/deep/a/more.bin", 11);
    folder.writeFile("other/more.bin", 13);

    VNTFolderRefresh deeper(1);
    const auto one = deeper.refresh(before, {"work", "deep", "a"});
    ASSERT_EQ(one.outcome, Outcome::Refreshed);
    // Only the refreshed folder sees its change; other/ keeps what the scan found.
    EXPECT_EQ(one.tree->valueOfSubitems(), before->valueOfSubitems() + 11);

    VNTFolderRefresh whole(1);
    const auto all = whole.refresh(one.tree, {});
    ASSERT_EQ(all.outcome, Outcome::Refreshed);
    EXPECT_EQ(dump(*all.tree), dump(*scan(folder.path())));
}

TEST(VNTFolderRefresh, aVanishedFolderLeavesWithItsSizeAndAFolderThatBecameAFileIsThatFile)
{
    TemporaryFolder folder;
    makeFixture(folder);
    const auto before = scan(folder.path());
    const uint64_t total = before->valueOfSubitems();

    std::filesystem::remove_all(folder.file("work"));
    VNTFolderRefresh gone(1);
    const auto vanished = gone.refresh(before, {"work"});
    ASSERT_EQ(vanished.outcome, Outcome::Vanished);
    EXPECT_EQ(vanished.tree->valueOfSubitems(), total - vanished.oldSize);
    EXPECT_EQ(dump(*vanished.tree), dump(*scan(folder.path())));

    folder.writeFile("work", 123);
    VNTFolderRefresh file(1);
    const auto became = file.refresh(before, {"work"});
    ASSERT_EQ(became.outcome, Outcome::BecameFile);
    EXPECT_EQ(became.newSize, 123u);
    EXPECT_EQ(dump(*became.tree), dump(*scan(folder.path())));

    // A folder below one that is gone is gone too.
    VNTFolderRefresh below(1);
    std::filesystem::remove(folder.file("work"));
    EXPECT_EQ(below.refresh(before, {"work", "deep"}).outcome, Outcome::Vanished);
    // A folder not in the result cannot be refreshed.
    VNTFolderRefresh missing(1);
    const auto notThere = missing.refresh(before, {"nowhere"});
    EXPECT_EQ(notThere.outcome, Outcome::Failed);
    EXPECT_FALSE(notThere.tree);
}

// The refreshed folder's listing is held until Cancel: the old tree stays
// and no new one comes.
TEST(VNTFolderRefresh, cancelKeepsTheOldTree)
{
    std::vector<FuseNameTree::Entry> entries{{"a.bin", 10, false}, {"held", 0, true}, {"held/x", 5, false}};
    entries[1].held = true;
    FuseNameTree tree(entries);
    if (!tree.mounted())
        GTEST_SKIP() << "cannot mount a FUSE file system here";
    // The result as an earlier scan left it (a scan now would wait on the hold).
    auto before = VNTFileContainer::make(tree.path(), 0);
    before->appendItem("a.bin", 10);
    before->appendContainer("held", 0)->appendItem("x", 5);

    VNTFolderRefresh refresh(2);
    VNTFolderRefresh::Result result;
    std::thread worker([&] { result = refresh.refresh(before, {"held"}); });
    EXPECT_TRUE(tree.waitUntilHeld(std::chrono::seconds(30)));
    refresh.cancel();
    tree.releaseHeld();
    worker.join();
    EXPECT_EQ(result.outcome, Outcome::Cancelled);
    EXPECT_FALSE(result.tree);
}

TEST(VNTFolderRefresh, namesBelowAndSplice)
{
    using Names = std::vector<std::string>;
    EXPECT_EQ(VNTFolderRefresh::namesBelow("/data", "/data"), Names{});
    EXPECT_EQ(VNTFolderRefresh::namesBelow("/data", "/data/a/b"), (Names{"a", "b"}));
    EXPECT_EQ(VNTFolderRefresh::namesBelow("/", "/a/\xff"), (Names{"a", "\xff"}));
    EXPECT_FALSE(VNTFolderRefresh::namesBelow("/data", "/data2/a"));
    EXPECT_FALSE(VNTFolderRefresh::namesBelow("/data", "/other"));

    auto root = VNTFileContainer::make("/r", 0);
    VNTFileContainer* a = root->appendContainer("a", 0);
    a->appendItem("f", 10);
    a->appendGathered(3, 6);
    root->appendItem("g", 1);
    auto other = VNTFileContainer::make("/x", 0);
    other->appendItem("new", 50);
    const auto spliced = VNTFolderRefresh::splice(*root, {"a"}, other.get());
    ASSERT_TRUE(spliced);
    EXPECT_EQ(dump(*spliced), (std::vector<std::string>{"/a/ 50", "/a/new 50", "/g 1", "total 51"}));
    const auto removed = VNTFolderRefresh::splice(*root, {"a", "f"}, nullptr);
    EXPECT_EQ(dump(*removed), (std::vector<std::string>{"/a/ 6", "/a/3 smaller files 6", "/g 1", "total 7"}));
    EXPECT_TRUE(removed->subitems()[0]->asContainer()->subitems()[0]->isGathered());
    EXPECT_FALSE(VNTFolderRefresh::splice(*root, {"zz"}, nullptr));
    EXPECT_FALSE(VNTFolderRefresh::splice(*root, {}, nullptr));
}

} // namespace
