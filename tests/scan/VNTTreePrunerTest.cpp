// Pruned trees: each folder's small files gathered into "N smaller files",
// checked on a scanned fixture against a walk of our own (nftw), and the
// cases of hard links, lone small files and trees pruned twice.
#include <gtest/gtest.h>

#include <ftw.h>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "scan/VNTThreadedScanner.h"
#include "scan/VNTTreePruner.h"
#include "tests/support/std/TemporaryFolder.h"
#include "tests/support/std/TreeListing.h"

namespace {

using vantory::test::TemporaryFolder;
using vantory::test::treeListing;

// Per folder (relative path), the regular files below `below` bytes and
// their total, by a walk that shares nothing with the scanner.
struct Small {
    uint64_t count = 0;
    uint64_t bytes = 0;
};
// nftw hands its callback no pointer of the caller's, so the walk passes its results through these
// globals. The test has to set them before each walk, and gSmall points to a map that lives no
// longer than the test.
std::map<std::string, Small>* gSmall;
std::string gTop;
uint64_t gBelow;
uint64_t gFiles;
uint64_t gBytes;

int visit(const char* path, const struct stat* st, int type, struct FTW*)
{
    // FTW_F also covers files that are not regular, hence the second check. Returning 0 keeps the
    // walk going; any other value would end it.
    if (type != FTW_F || !S_ISREG(st->st_mode))
        return 0;
    ++gFiles;
    gBytes += uint64_t(st->st_size);
    if (uint64_t(st->st_size) < gBelow) {
        std::string folder(path);
        // Cuts off the top folder and the file name: with top /tmp/t the path /tmp/t/many/f1 gives
        // /many, and a file right in the top folder gives an empty string. The loop over the
        // pruned tree builds its paths in the same form.
        folder = folder.substr(gTop.size(), folder.rfind('/') - gTop.size());
        Small& s = (*gSmall)[folder];
        ++s.count;
        s.bytes += uint64_t(st->st_size);
    }
    return 0;
}

TEST(VNTTreePruner, GathersEachFoldersSmallFilesAndKeepsCountsAndTotals)
{
    TemporaryFolder tmp;
    // Sizes run from 0 to 2900 in steps of 100, so f0 to f9 are below the limit, ten files with
    // 4500 bytes together, while f10 has exactly 1000 and stays.
    for (int i = 0; i < 30; ++i)
        tmp.writeFile("many/f" + std::to_string(i), std::size_t(i * 100));
    tmp.writeFile("many/large", 5000);
    // sub itself holds no file, so nothing may be gathered there; the two files belong to deeper
    // and must not move up.
    tmp.writeFile("many/sub/deeper/x", 10);
    tmp.writeFile("many/sub/deeper/y", 20);
    tmp.writeFile("lone/small", 3);
    tmp.writeFile("lone/big", 4000);
    tmp.writeFile("exact/at threshold", 1000);
    tmp.writeFile("exact/below", 999);
    tmp.makeFolder("empty");

    VNTThreadedScanner scanner(2);
    auto whole = scanner.scanRootFolder(tmp.path());
    // The pruner reads the whole tree, so the scan has to be over before it starts.
    scanner.waitUntilFinished();
    auto pruned = VNTTreePruner::prune(*whole, 1000);

    std::map<std::string, Small> small;
    gSmall = &small;
    gTop = tmp.path();
    gBelow = 1000;
    gFiles = gBytes = 0;
    // FTW_PHYS keeps the walk from following symbolic links; 16 is the number of folders it may
    // hold open at once.
    ASSERT_EQ(nftw(tmp.path().c_str(), visit, 16, FTW_PHYS), 0);

    EXPECT_EQ(pruned->valueOfSubitems(), gBytes);
    EXPECT_EQ(pruned->valueOfSubitems(), whole->valueOfSubitems());
    EXPECT_EQ(pruned->prunedBelow(), 1000u);
    uint64_t files = 0, folders = 0;
    std::vector<std::pair<const VNTFileContainer*, std::string>> stack{{pruned.get(), ""}};
    while (!stack.empty()) {
        auto [folder, path] = stack.back();
        stack.pop_back();
        uint64_t gathered = 0;
        for (const VNTFileItem* child : folder->subitems()) {
            if (const VNTFileContainer* sub = child->asContainer()) {
                ++folders;
                stack.push_back({sub, path + "/" + std::string(sub->itemName())});
                continue;
            }
            // A gathered entry counts for all the files in it, so the sum over the pruned tree
            // must still match the number of files on disk.
            files += child->fileCount();
            if (child->isGathered()) {
                ++gathered;
                EXPECT_EQ(child->fileCount(), small[path].count) << path;
                EXPECT_EQ(child->itemSize(), small[path].bytes) << path;
                EXPECT_EQ(child->itemName(), std::to_string(small[path].count) + " smaller files");
            } else if (small[path].count > 1) {
                // Once a folder has a gathered entry, no small file may be left beside it.
                EXPECT_GE(child->itemSize(), 1000u) << path << "/" << child->itemName();
            }
        }
        // Gathering starts at two small files. Looking up a folder without any adds a zero entry
        // to the map, which gives the expected 0.
        EXPECT_EQ(gathered, small[path].count > 1 ? 1u : 0u) << path;
    }
    EXPECT_EQ(files, gFiles);
    // many, many/sub, many/sub/deeper, lone, exact and empty; the root is not counted, and the
    // empty folder must survive.
    EXPECT_EQ(folders, 6u);
    // A lone small file stays as itself; a file of the threshold's size stays.
    EXPECT_NE(treeListing(*pruned).find("file /lone/small 3\n"), std::string::npos);
    EXPECT_NE(treeListing(*pruned).find("file /exact/at threshold 1000\n"), std::string::npos);
}

TEST(VNTTreePruner, HardLinksAndGatheredEntriesKeepTheirCounts)
{
    auto root = VNTFileContainer::make("/r", 0);
    root->setSizeMeasure(VNTSizeMeasure::DiskUsage);
    root->setScanHost("h");
    // The last number of the identity is the size of the file itself, whichever of its names
    // carries the bytes in this tree.
    root->appendItem("big link", 8192)->setFileIdentity({1, 2, 2, 8192});
    root->appendItem("s1", 10);
    VNTFileContainer* d = root->appendContainer("d", 4096);
    // This name counts 0 because the bytes are counted at the other link, yet it stays an entry:
    // the file has 8192 bytes, and that size is held against the limit.
    d->appendItem("big link 2", 0)->setFileIdentity({1, 2, 2, 8192});
    // A file of 512 bytes is small under both its names, so both are gathered and bring 0 + 512.
    d->appendItem("small link", 0)->setFileIdentity({1, 3, 2, 512});
    d->appendItem("small link 2", 512)->setFileIdentity({1, 3, 2, 512});
    // Goes into the new entry with its count: 5 files and the two links make 7, and 100 + 512
    // makes 612.
    d->appendGathered(5, 100);
    root->appendItem("s2", 20);

    auto once = VNTTreePruner::prune(*root, 1000);
    EXPECT_EQ(treeListing(*once), "root \"/r\" 0 disk-usage host=\"h\" pruned=1000 total=12930\n"
                                  "file /big link 8192 link=1:2 n=2 inode=8192\n"
                                  "dir  /d 4096\n"
                                  "file /d/big link 2 0 link=1:2 n=2 inode=8192\n"
                                  "file /d/7 smaller files 612 gathered=7\n"
                                  "file /2 smaller files 30 gathered=2\n");
    EXPECT_EQ(once->valueOfSubitems(), root->valueOfSubitems());
    // Pruning again at a higher size gathers the gathered entries with the rest.
    auto twice = VNTTreePruner::prune(*once, 10000);
    EXPECT_EQ(twice->valueOfSubitems(), root->valueOfSubitems());
    // With a limit of 10000 the large file is small too. The root gathers it with the earlier two,
    // 8192 + 30 = 8222 in 3 files, and d gathers its link of size 0 with the earlier 7.
    EXPECT_EQ(treeListing(*twice), "root \"/r\" 0 disk-usage host=\"h\" pruned=10000 total=12930\n"
                                   "dir  /d 4096\n"
                                   "file /d/8 smaller files 612 gathered=8\n"
                                   "file /3 smaller files 8222 gathered=3\n");
}

// A pruned tree still says what its scan could not read.
TEST(VNTTreePruner, UnreadableFoldersAndTheirCountStay)
{
    auto root = VNTFileContainer::make("/r", 0);
    root->setUnreadableFolders(1);
    root->appendContainer("locked", 0)->markUnreadable();
    root->appendContainer("open", 0)->appendItem("f", 5);
    auto pruned = VNTTreePruner::prune(*root, 1000);
    // The count is optional, so the pruned tree must hold the value 1 and not just lack one.
    EXPECT_EQ(pruned->unreadableFolders(), std::optional<uint64_t>(1));
    EXPECT_TRUE(pruned->subitems()[0]->isUnreadable());
    EXPECT_FALSE(pruned->subitems()[1]->isUnreadable());
}

} // namespace
