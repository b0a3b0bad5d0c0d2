// Crash-safe saving: a save either replaces the old file whole or leaves it
// exactly as it was, reports why, and never leaves its temporary file behind.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "scan/VNTKeyedArchiver.h"
#include "scan/VNTTreeArchive.h"
#include "tests/support/std/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

std::string contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> entriesOf(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::shared_ptr<VNTFileContainer> treeOfFiles(int files)
{
    auto root = VNTFileContainer::make("/data", 0);
    for (int i = 0; i < files; ++i)
        root->appendItem("file number " + std::to_string(i), static_cast<uint64_t>(i));
    return root;
}

// Each runs in a death-test child and exits 0 when the save failed.
[[noreturn]] void saveWithFileSizeLimit(const VNTFileContainer& tree, const std::string& path, rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    limit.rlim_cur = limit.rlim_max = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool saved = VNTTreeArchive::writeRootToFile(tree, path, &error);
    std::fprintf(stderr, "%s\n", error.c_str());
    std::_Exit(saved ? 1 : 0);
}

[[noreturn]] void saveAsNobody(const VNTFileContainer& tree, const std::string& path)
{
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
        std::_Exit(2);
    std::string error;
    const bool saved = VNTTreeArchive::writeRootToFile(tree, path, &error);
    std::fprintf(stderr, "%s\n", error.c_str());
    std::_Exit(saved ? 1 : 0);
}

TEST(VNTArchiveFileWriter, ASaveReplacesTheOldFileAndKeepsItsPermissions)
{
    vantory::test::TemporaryFolder folder;
    const std::string path = folder.file("scanhome.archive");
    folder.writeText("scanhome.archive", "old contents");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    std::string error;
    ASSERT_TRUE(VNTTreeArchive::writeRootToFile(*treeOfFiles(3), path, &error)) << error;
    EXPECT_EQ(entriesOf(folder.path()), std::set<std::string>{"scanhome.archive"});
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    auto read = VNTTreeArchive::readRootFromFile(path, &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->subitems().size(), 3u);
}

TEST(VNTArchiveFileWriter, FailedSavesLeaveTheOldFileAndNoTemporaryFile)
{
    vantory::test::TemporaryFolder folder;
    const std::string path = folder.file("result.archive");
    folder.writeText("result.archive", "the old result");
    folder.makeFolder("a folder.archive");
    const auto before = entriesOf(folder.path());

    struct Case {
        const char* name;
        std::string target;
        const char* errorPart;
    };
    const Case cases[] = {
        {"missing folder", folder.file("no such folder/result.archive"), "cannot create a temporary file"},
        {"target is a folder", folder.file("a folder.archive"), "cannot replace"},
        {"target is a folder path", folder.file("result.archive/"), "not a file path"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(VNTTreeArchive::writeRootToFile(*treeOfFiles(10), c.target, &error)) << c.name;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(entriesOf(folder.path()), before) << c.name;
        EXPECT_EQ(contentsOf(path), "the old result") << c.name;
    }
}

TEST(VNTArchiveFileWriter, AnArchiveThatFailsToEncodeIsNotSaved)
{
    vantory::test::TemporaryFolder folder;
    const std::string path = folder.file("scanHistory.archive");
    folder.writeText("scanHistory.archive", "the old history");
    std::string error;
    // Enough data to have reached the disk before the mistake.
    EXPECT_FALSE(VNTKeyedArchiver::archiveRootToFile(path, [](VNTKeyedArchiver& a) {
        a.beginArray({}, 100001);
        for (int i = 0; i < 100000; ++i)
            a.encodeText({}, "an entry long enough to fill several blocks");
        a.endArray();
    }, &error));
    EXPECT_NE(error.find("short of its announced count"), std::string::npos) << error;
    EXPECT_EQ(entriesOf(folder.path()), std::set<std::string>{"scanHistory.archive"});
    EXPECT_EQ(contentsOf(path), "the old history");
}

// The write itself fails half-way: the file-size limit makes write(2) fail
// with EFBIG, in a child process so the limit stays there.
TEST(VNTArchiveFileWriter, AWriteThatFailsHalfWayLeavesNothingBehind)
{
    vantory::test::TemporaryFolder folder;
    const std::string path = folder.file("result.archive");
    folder.writeText("result.archive", "the old result");
    const auto tree = treeOfFiles(200000);

    EXPECT_EXIT(saveWithFileSizeLimit(*tree, path, 64 * 1024), ::testing::ExitedWithCode(0), "cannot write");
    EXPECT_EQ(entriesOf(folder.path()), std::set<std::string>{"result.archive"});
    EXPECT_EQ(contentsOf(path), "the old result");
}

// A folder the user may not write to. Tests run as root in CI, where
// permissions do not stop anything, so the save runs as "nobody" in a child.
TEST(VNTArchiveFileWriter, AnUnwritableFolderLeavesTheOldFile)
{
    vantory::test::TemporaryFolder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    folder.makeFolder("locked");
    const std::string path = folder.file("locked/result.archive");
    folder.writeText("locked/result.archive", "the old result");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(folder.file("locked").c_str(), 0555), 0);
    const auto tree = treeOfFiles(10);

    EXPECT_EXIT(saveAsNobody(*tree, path), ::testing::ExitedWithCode(0), "cannot create a temporary file in .*locked: Permission denied");
    ::chmod(folder.file("locked").c_str(), 0755);
    EXPECT_EQ(entriesOf(folder.file("locked")), std::set<std::string>{"result.archive"});
    EXPECT_EQ(contentsOf(path), "the old result");
}

} // namespace
