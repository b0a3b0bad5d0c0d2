// A folder's tree and unique share under both measures, on trees scanned for
// real: a file linked across two folders, two links inside one folder, a
// link to a file outside the scan, a hard-linked symbolic link and a sparse
// file.

#include "scan/VNTHardLinkShares.h"

#include "scan/VNTThreadedScanner.h"
#include "tests/support/std/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace {

using vantory::test::TemporaryFolder;

uint64_t blocksOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return static_cast<uint64_t>(st.st_blocks) * 512;
}

const VNTFileContainer* childFolder(const VNTFileContainer& parent, std::string_view name)
{
    for (const VNTFileItem* child : parent.subitems())
        if (child->itemName() == name)
            return child->asContainer();
    return nullptr;
}

TEST(VNTHardLinkShares, treeAndUniqueShareOfEachFolder)
{
    TemporaryFolder top;
    TemporaryFolder outside;
    top.writeFile("a/f", 100000);
    top.makeFolder("b");
    ASSERT_EQ(::link(top.file("a/f").c_str(), top.file("b/f-again").c_str()), 0);
    top.writeFile("c/x", 20000);
    ASSERT_EQ(::link(top.file("c/x").c_str(), top.file("c/y").c_str()), 0);
    outside.writeFile("o", 30000);
    top.makeFolder("d");
    ASSERT_EQ(::link(outside.file("o").c_str(), top.file("d/l").c_str()), 0);
    top.makeLink("e/s", "../a/f");
    ASSERT_EQ(::link(top.file("e/s").c_str(), top.file("e/s-again").c_str()), 0) << "a link of the symbolic link itself";
    top.makeFolder("g");
    {
        const std::string sparse = top.file("g/sparse");
        FILE* out = std::fopen(sparse.c_str(), "w");
        ASSERT_TRUE(out);
        std::fclose(out);
        ASSERT_EQ(::truncate(sparse.c_str(), 40'000'000), 0);
    }

    for (const VNTSizeMeasure measure : {VNTSizeMeasure::DiskUsage, VNTSizeMeasure::FileSize}) {
        SCOPED_TRACE(std::string(VNTSizeMeasureName(measure)));
        VNTThreadedScanner scanner(2, measure);
        std::shared_ptr<VNTFileContainer> root = scanner.scanRootFolder(top.path());
        scanner.waitUntilFinished();
        ASSERT_TRUE(root);
        const bool disk = measure == VNTSizeMeasure::DiskUsage;
        const auto b = [&](const char* relative) { return blocksOf(top.file(relative)); };

        struct Case {
            const char* folder;
            uint64_t tree;
            uint64_t unique;
            bool elsewhere;
        };
        const Case cases[] = {
            // The link of a/f in b: each folder's tree holds the file, neither alone.
            {"a", b("a") + b("a/f"), b("a"), true},
            {"b", b("b") + b("a/f"), b("b"), true},
            // Both links inside: the file is c's alone, counted once.
            {"c", b("c") + b("c/x"), b("c") + b("c/x"), false},
            // The other link is outside the scanned folder.
            {"d", b("d") + b("d/l"), b("d"), true},
            // Links of a symbolic link are not a shared file's.
            {"e", b("e") + b("e/s") + b("e/s-again"), b("e") + b("e/s") + b("e/s-again"), false},
            // A sparse file counts the blocks it has.
            {"g", b("g") + b("g/sparse"), b("g") + b("g/sparse"), false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.folder);
            const VNTFileContainer* folder = childFolder(*root, c.folder);
            ASSERT_TRUE(folder);
            const VNTHardLinkShares shares = VNTHardLinkShares::of(*folder);
            if (disk) {
                EXPECT_EQ(shares.tree, c.tree);
                EXPECT_EQ(shares.unique, c.unique);
                EXPECT_EQ(shares.linkedElsewhere, c.elsewhere);
            } else {
                // File sizes know no links: both figures are the total.
                EXPECT_FALSE(shares.linkedElsewhere);
                EXPECT_EQ(shares.tree, folder->valueOfSubitems());
                EXPECT_EQ(shares.unique, folder->valueOfSubitems());
            }
        }
        // The whole scan: each file once, as du counts it; only d's file
        // has a link outside.
        const VNTHardLinkShares all = VNTHardLinkShares::of(*root);
        EXPECT_EQ(all.tree, root->valueOfSubitems());
        EXPECT_EQ(all.linkedElsewhere, disk);
        if (disk) {
            EXPECT_EQ(all.unique, root->valueOfSubitems() - b("d/l"));
        }
    }
}

} // namespace
