// Crash-safe saving: a save either replaces the old file whole or leaves it
// exactly as it was, reports why, and never leaves its temporary file behind.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "scan/VNTArchiveFileWriter.h"
#include "scan/VNTArchiveStringSink.h"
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

    // One path, once, and the system's reason.
    EXPECT_EXIT(saveWithFileSizeLimit(*tree, path, 64 * 1024), ::testing::ExitedWithCode(0),
                "cannot save [^ ]*/result.archive: File too large");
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

    EXPECT_EXIT(saveAsNobody(*tree, path), ::testing::ExitedWithCode(0),
                "cannot save .*locked/result.archive: cannot create a temporary file beside it: Permission denied");
    ::chmod(folder.file("locked").c_str(), 0755);
    EXPECT_EQ(entriesOf(folder.file("locked")), std::set<std::string>{"result.archive"});
    EXPECT_EQ(contentsOf(path), "the old result");
}

bool folderTakesAnonymousFiles(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

std::string bytesOf(const VNTFileContainer& tree)
{
    VNTArchiveStringSink sink;
    EXPECT_TRUE(VNTTreeArchive::writeRoot(tree, sink));
    return sink.takeBytes();
}

struct KillOutcomes {
    int oldFile = 0;
    int newFile = 0;
    int leftovers = 0;         // kills after which a cut-short temporary file was left in the folder
    int finishedLeftovers = 0; // kills between linking the finished file in and renaming it
};

// Saves `tree` over `path` in a child and kills it with SIGKILL at a random
// moment within about one save's time, `kills` times. After every kill the
// target must hold the old bytes or the new ones, nothing in between.
KillOutcomes killSavesAtRandomMoments(const std::string& folder, const std::string& path, const VNTFileContainer& tree,
                                      const std::string& oldBytes, const std::string& newBytes, int kills)
{
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(VNTTreeArchive::writeRootToFile(tree, path));
    const auto saveTime = std::chrono::steady_clock::now() - started;
    std::mt19937 random(12345);
    std::uniform_int_distribution<int64_t> moment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count() * 5 / 4);
    KillOutcomes outcomes;
    for (int i = 0; i < kills; ++i) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << oldBytes;
        const pid_t child = ::fork();
        if (child == 0) {
            VNTTreeArchive::writeRootToFile(tree, path);
            std::_Exit(0);
        }
        ::usleep(static_cast<useconds_t>(moment(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const std::string now = contentsOf(path);
        EXPECT_TRUE(now == oldBytes || now == newBytes) << "kill " << i << ": the target holds " << now.size()
                                                        << " bytes, neither the old file nor the new one";
        outcomes.oldFile += now == oldBytes;
        outcomes.newFile += now == newBytes;
        const std::string prefix = "." + fs::path(path).filename().string() + ".tmp-";
        // The finished file is linked in under a temporary name and then
        // renamed over the target: a kill between the two leaves a complete
        // copy behind, which the next save removes. Anything else is a fault.
        for (const std::string& name : entriesOf(folder))
            if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
                if (contentsOf(folder + "/" + name) == newBytes)
                    ++outcomes.finishedLeftovers;
                else
                    ++outcomes.leftovers;
            }
    }
    return outcomes;
}

TEST(VNTArchiveFileWriter, KillsDuringSavesLeaveOnlyTheOldOrTheNewFile)
{
    vantory::test::TemporaryFolder folder;
    if (!folderTakesAnonymousFiles(folder.path()))
        GTEST_SKIP() << "the file system of " << folder.path() << " has no O_TMPFILE";
    const std::string path = folder.file("scanhome.archive");
    const auto tree = treeOfFiles(150000);
    const std::string oldBytes = bytesOf(*treeOfFiles(3));
    const std::string newBytes = bytesOf(*tree);

    const KillOutcomes outcomes = killSavesAtRandomMoments(folder.path(), path, *tree, oldBytes, newBytes, 50);
    EXPECT_EQ(outcomes.leftovers, 0) << "a killed save left a cut-short temporary file";
    // The next save clears what a kill between link and rename left.
    ASSERT_TRUE(VNTTreeArchive::writeRootToFile(*tree, path));
    EXPECT_EQ(entriesOf(folder.path()), std::set<std::string>{"scanhome.archive"});
    std::printf("50 kills: %d left the old file, %d the new one, %d a finished copy for the next save\n",
                outcomes.oldFile, outcomes.newFile, outcomes.finishedLeftovers);
}

// Without O_TMPFILE a killed save leaves its named temporary; the next save
// of the same name removes it, but not the temporary of a save still running.
TEST(VNTArchiveFileWriter, NamedTemporariesOfDeadWritersAreRemovedByTheNextSave)
{
    VNTArchiveFileWriter::useNamedTemporariesOnly(true);
    vantory::test::TemporaryFolder folder;
    const std::string path = folder.file("scanhome.archive");
    const auto tree = treeOfFiles(150000);
    const std::string oldBytes = bytesOf(*treeOfFiles(3));
    const std::string newBytes = bytesOf(*tree);
    folder.writeText(".other.archive.tmp-abcdef", "another file's temporary");
    folder.writeText(".scanhome.archive.tmp-abcdefg", "not a temporary of this writer");

    const KillOutcomes outcomes = killSavesAtRandomMoments(folder.path(), path, *tree, oldBytes, newBytes, 20);
    std::printf("20 kills with named temporaries: %d left the old file, %d the new one, %d a temporary\n",
                outcomes.oldFile, outcomes.newFile, outcomes.leftovers + outcomes.finishedLeftovers);

    VNTArchiveFileWriter running(path);
    ASSERT_TRUE(running.open()) << running.errorText();
    const std::string live = fs::path(running.temporaryPath()).filename().string();
    ASSERT_TRUE(VNTTreeArchive::writeRootToFile(*treeOfFiles(5), path));
    EXPECT_EQ(entriesOf(folder.path()), (std::set<std::string>{"scanhome.archive", live, ".other.archive.tmp-abcdef",
                                                               ".scanhome.archive.tmp-abcdefg"}));
    ASSERT_TRUE(running.write(newBytes.data(), newBytes.size()));
    ASSERT_TRUE(running.commit()) << running.errorText();
    EXPECT_EQ(contentsOf(path), newBytes);
    VNTArchiveFileWriter::useNamedTemporariesOnly(false);
}

} // namespace
