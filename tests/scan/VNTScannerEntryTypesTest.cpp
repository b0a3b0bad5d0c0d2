// The scanner on entries that are neither folders nor regular files, and on
// listings that give no type at all: pipes, sockets and devices are files of
// size 0 whatever their attributes say, and an entry of unknown type is
// looked up and then handled as what it is.
#include "scan/VNTThreadedScanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "tests/support/std/FuseNameTree.h"
#include "tests/support/std/TemporaryFolder.h"

using vantory::test::FuseNameTree;
using vantory::test::TemporaryFolder;

namespace {

std::shared_ptr<VNTFileContainer> scan(const std::string& path, unsigned threads)
{
    VNTThreadedScanner scanner(threads);
    auto root = scanner.scanRootFolder(path);
    scanner.waitUntilFinished();
    return root;
}

// "name:size" for a file, "name/total" for a folder, in listing order.
std::vector<std::string> entries(const VNTFileContainer& folder)
{
    std::vector<std::string> out;
    for (const VNTFileItem* item : folder.subitems()) {
        if (const VNTFileContainer* sub = item->asContainer())
            out.push_back(std::string(item->itemName()) + "/" + std::to_string(sub->valueOfSubitems()));
        else
            out.push_back(std::string(item->itemName()) + ":" + std::to_string(item->itemSize()));
    }
    return out;
}

TEST(VNTScannerEntryTypes, UnknownTypesAndSpecialFilesOnFuse)
{
    // The special files report a size of their own; only a regular file's
    // counts. Each kind comes once with its type in the listing and once
    // with DT_UNKNOWN.
    std::vector<FuseNameTree::Entry> fixture;
    struct Kind {
        const char* name;
        uint32_t type;
        bool folder;
        uint64_t size;
        const char* expected;
    };
    const Kind kinds[] = {
        {"folder", 0, true, 0, "/7"},    {"file", 0, false, 11, ":11"},
        {"pipe", S_IFIFO, false, 13, ":0"}, {"socket", S_IFSOCK, false, 17, ":0"},
        {"chardev", S_IFCHR, false, 19, ":0"}, {"blockdev", S_IFBLK, false, 23, ":0"},
    };
    std::vector<std::string> expected;
    for (bool unknown : {false, true}) {
        for (const Kind& kind : kinds) {
            const std::string name = std::string(unknown ? "unknown-" : "typed-") + kind.name;
            FuseNameTree::Entry entry{name, kind.size, kind.folder};
            entry.type = kind.type;
            entry.unknownInListing = unknown;
            fixture.push_back(entry);
            if (kind.folder) {
                FuseNameTree::Entry inner{name + "/inner", 7, false};
                inner.unknownInListing = unknown;
                fixture.push_back(inner);
            }
            expected.push_back(name + kind.expected);
        }
    }
    FuseNameTree tree(fixture);
    if (!tree.mounted())
        GTEST_SKIP() << "cannot mount a FUSE file system here";

    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        auto root = scan(tree.path(), threads);
        EXPECT_EQ(entries(*root), expected);
        EXPECT_EQ(root->valueOfSubitems(), 2u * (7u + 11u));
    }
}

// Real special files on the local disk: the scan neither opens nor waits on
// a pipe that nobody writes to, and counts none of them.
TEST(VNTScannerEntryTypes, LocalPipesSocketsAndDevicesAreEmptyFiles)
{
    TemporaryFolder folder;
    folder.writeFile("regular", 5);
    ASSERT_EQ(mkfifo(folder.file("pipe").c_str(), 0644), 0) << std::strerror(errno);

    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = folder.file("socket");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);

    std::vector<std::string> expected{"pipe:0", "regular:5", "socket:0"};
    // Making a device node needs the right to; CI has it.
    if (mknod(folder.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        expected.push_back("null:0");

    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        auto root = scan(folder.path(), threads);
        std::vector<std::string> found = entries(*root);
        std::sort(found.begin(), found.end());
        std::vector<std::string> sortedExpected = expected;
        std::sort(sortedExpected.begin(), sortedExpected.end());
        EXPECT_EQ(found, sortedExpected);
        EXPECT_EQ(root->valueOfSubitems(), 5u);
    }
    close(listener);
}

} // namespace
