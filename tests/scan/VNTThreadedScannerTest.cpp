// The threaded scanner on real fixtures: tree content and order, links, names, cancellation,
// lifetimes, counts, deep and wide trees, other file systems and unreadable folders.
#include "scan/VNTThreadedScanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <future>
#include <mutex>
#include <string>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/std/FuseNameTree.h"
#include "tests/support/std/TemporaryFolder.h"
#include "tests/support/std/ThreadlessChild.h"

using vantory::test::FuseNameTree;
using vantory::test::TemporaryFolder;
using vantory::test::UnprivilegedRun;
using vantory::test::runAsUnprivilegedUser;
using vantory::test::runWithoutAThread;

namespace {

std::shared_ptr<VNTFileContainer> scan(const std::string& path, unsigned threads = 4)
{
    VNTThreadedScanner scanner(threads);
    auto root = scanner.scanRootFolder(path);
    scanner.waitUntilFinished();
    EXPECT_FALSE(scanner.scanInProgress());
    EXPECT_EQ(scanner.scanThreadCount(), 0);
    return root;
}

VNTFileItem* child(const VNTFileContainer& folder, std::string_view name)
{
    for (VNTFileItem* item : folder.subitems())
        if (item->itemName() == name)
            return item;
    return nullptr;
}

std::vector<std::string> names(const VNTFileContainer& folder)
{
    std::vector<std::string> out;
    for (const VNTFileItem* item : folder.subitems())
        out.emplace_back(item->itemName());
    return out;
}

// The folder's entries in the file system's own listing order, without "." and "..".
std::vector<std::string> listing(const std::string& path)
{
    std::vector<std::string> out;
    DIR* dir = opendir(path.c_str());
    while (dirent* entry = dir ? readdir(dir) : nullptr)
        if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, ".."))
            out.emplace_back(entry->d_name);
    if (dir)
        closedir(dir);
    return out;
}

// Every folder's children in order, with sizes: two trees with equal
// fingerprints hold the same content in the same order.
std::string fingerprint(const VNTFileContainer& root)
{
    std::string out;
    std::vector<const VNTFileContainer*> stack{&root};
    while (!stack.empty()) {
        const VNTFileContainer* folder = stack.back();
        stack.pop_back();
        out += "[" + std::string(folder->itemName()) + ":" + std::to_string(folder->valueOfSubitems());
        for (const VNTFileItem* item : folder->subitems()) {
            out += "|" + std::string(item->itemName()) + "=" + std::to_string(item->itemSize());
            if (const VNTFileContainer* sub = item->asContainer())
                stack.push_back(sub);
        }
        out += "]";
    }
    return out;
}

uint64_t sumOfFiles(const VNTFileContainer& root)
{
    uint64_t sum = root.itemSize();
    std::vector<const VNTFileContainer*> stack{&root};
    while (!stack.empty()) {
        const VNTFileContainer* folder = stack.back();
        stack.pop_back();
        for (const VNTFileItem* item : folder->subitems()) {
            if (const VNTFileContainer* sub = item->asContainer())
                stack.push_back(sub), sum += sub->itemSize();
            else
                sum += item->itemSize();
        }
    }
    return sum;
}

TEST(VNTThreadedScannerTest, ScansFilesAndFoldersInListingOrderWithParentsAndTotal)
{
    TemporaryFolder tmp;
    tmp.writeFile("a", 10);
    tmp.writeFile("b", 20);
    tmp.writeFile("x/c", 5);
    tmp.makeFolder("y");

    auto root = scan(tmp.path());
    EXPECT_EQ(root->itemName(), tmp.path());
    EXPECT_EQ(root->parentContainer(), nullptr);
    EXPECT_EQ(names(*root), listing(tmp.path()));
    EXPECT_EQ(root->valueOfSubitems(), 35u);
    const VNTFileItem* x = child(*root, "x");
    const VNTFileItem* y = child(*root, "y");
    ASSERT_TRUE(x && x->isContainer() && y && y->isContainer());
    EXPECT_EQ(x->asContainer()->parentContainer(), root.get());
    EXPECT_EQ(y->asContainer()->parentContainer(), root.get());
    EXPECT_EQ(x->asContainer()->valueOfSubitems(), 5u);
    EXPECT_EQ(child(*root, "a")->itemSize(), 10u);

    // The totals the walk left behind follow later changes to the tree.
    child(*root, "x")->asContainer()->appendItem("added", 100);
    EXPECT_EQ(x->asContainer()->valueOfSubitems(), 105u);
    EXPECT_EQ(root->valueOfSubitems(), 135u);
}

TEST(VNTThreadedScannerTest, EveryThreadCountGivesTheSameTree)
{
    TemporaryFolder tmp;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 6; ++j)
            for (int k = 0; k < 4; ++k)
                tmp.writeFile("f" + std::to_string(i) + "/g" + std::to_string(j) + "/h" + std::to_string(k),
                              std::size_t(i * 100 + j * 10 + k));
    const std::string expected = fingerprint(*scan(tmp.path(), 1));
    for (unsigned threads : {2u, 3u, 16u, 0u})
        EXPECT_EQ(fingerprint(*scan(tmp.path(), threads)), expected) << threads << " threads";
}

// There is no /Volumes here: other mounts are left out by the mount rule, so
// a user's folder or file of that name is walked and counted like any other.
TEST(VNTThreadedScannerTest, AnEntryNamedVolumesIsWalkedLikeAnyOther)
{
    TemporaryFolder tmp;
    tmp.writeFile("Volumes/inside", 1000);
    tmp.writeFile("deep/er/Volumes", 500);
    tmp.writeFile("volumes/lower", 7);
    for (int i = 0; i < 40; ++i) {
        tmp.writeFile("s" + std::to_string(i), 1);
        tmp.writeFile("deep/er/s" + std::to_string(i), 1);
    }

    auto root = scan(tmp.path());
    ASSERT_NE(child(*root, "Volumes"), nullptr);
    EXPECT_EQ(child(*root, "Volumes")->asContainer()->valueOfSubitems(), 1000u);
    EXPECT_EQ(names(*root), listing(tmp.path()));
    const VNTFileContainer* er = child(*child(*root, "deep")->asContainer(), "er")->asContainer();
    EXPECT_EQ(er->subitems().size(), 41u);
    ASSERT_NE(child(*er, "Volumes"), nullptr);
    EXPECT_EQ(child(*er, "Volumes")->itemSize(), 500u);
    EXPECT_EQ(root->valueOfSubitems(), 1587u);
}

TEST(VNTThreadedScannerTest, LinksHiddenEntriesAndOddNames)
{
    TemporaryFolder tmp;
    tmp.writeFile("real/file", 100);
    tmp.writeFile(".hidden", 3);
    tmp.makeLink("to-file", tmp.file("real/file"));
    tmp.makeLink("to-folder", "real");
    tmp.makeLink("broken", "nowhere");
    tmp.makeLink("real/loop", "..");
    const std::string odd[] = {std::string("bad\xff\xfe"), "new\nline", "sp ace", "Übersicht"};
    for (const std::string& name : odd)
        tmp.writeFile(name, 2);

    auto root = scan(tmp.path());
    EXPECT_EQ(child(*root, "to-file"), nullptr);
    EXPECT_EQ(child(*root, "broken"), nullptr);
    const VNTFileItem* linkedFolder = child(*root, "to-folder");
    ASSERT_NE(linkedFolder, nullptr);
    ASSERT_TRUE(linkedFolder->isContainer());
    EXPECT_TRUE(linkedFolder->asContainer()->subitems().empty());
    EXPECT_EQ(linkedFolder->asContainer()->valueOfSubitems(), 0u);
    const VNTFileContainer* real = child(*root, "real")->asContainer();
    ASSERT_NE(child(*real, "loop"), nullptr);
    EXPECT_TRUE(child(*real, "loop")->asContainer()->subitems().empty());
    ASSERT_NE(child(*root, ".hidden"), nullptr);
    for (const std::string& name : odd) {
        ASSERT_NE(child(*root, name), nullptr) << name;
        EXPECT_EQ(child(*root, name)->itemSize(), 2u);
    }
    EXPECT_EQ(root->valueOfSubitems(), 111u);
}

TEST(VNTThreadedScannerTest, EmptyFolderIsDoneWhenScanRootFolderReturns)
{
    TemporaryFolder tmp;
    VNTThreadedScanner scanner(4);
    auto root = scanner.scanRootFolder(tmp.path());
    EXPECT_FALSE(scanner.scanInProgress());
    EXPECT_TRUE(root->subitems().empty());
    EXPECT_EQ(root->valueOfSubitems(), 0u);
    EXPECT_EQ(scanner.rootContainer(), root);
}

TEST(VNTThreadedScannerTest, MissingFolderGivesAnEmptyRootAndCountsIt)
{
    TemporaryFolder tmp;
    VNTThreadedScanner scanner(2);
    auto root = scanner.scanRootFolder(tmp.file("not-there"));
    scanner.waitUntilFinished();
    EXPECT_TRUE(root->subitems().empty());
    EXPECT_EQ(root->itemName(), tmp.file("not-there"));
    EXPECT_EQ(scanner.progress().unreadableFolders, 1u);
    EXPECT_EQ(scanner.rootOpenError(), ENOENT) << "a failed scan, not an empty folder";

    VNTThreadedScanner listed(2);
    listed.scanRootFolder(tmp.path());
    listed.waitUntilFinished();
    EXPECT_EQ(listed.rootOpenError(), 0);
}

TEST(VNTThreadedScannerTest, CancelStopsTheWalkAndKeepsAConsistentPartialTree)
{
    TemporaryFolder tmp;
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j)
            tmp.writeFile("d" + std::to_string(i) + "/e" + std::to_string(j) + "/f", 3);

    // A cancellation asked for before the scan starts has no effect on it.
    VNTThreadedScanner early(2);
    early.cancelScanInProgress();
    auto full = early.scanRootFolder(tmp.path());
    early.waitUntilFinished();
    EXPECT_FALSE(early.scanWasCancelled());
    EXPECT_EQ(full->valueOfSubitems(), 2700u);

    VNTThreadedScanner scanner(2);
    std::atomic<int> completions{0};
    scanner.setCompletionHandler([&] { ++completions; });
    auto root = scanner.scanRootFolder(tmp.path());
    scanner.cancelScanInProgress();
    scanner.waitUntilFinished();
    EXPECT_TRUE(scanner.scanWasCancelled());
    EXPECT_FALSE(scanner.scanInProgress());
    EXPECT_EQ(completions.load(), 1);
    // The whole first level is listed even so; below it, whatever was found.
    EXPECT_EQ(root->subitems().size(), 30u);
    EXPECT_LE(root->valueOfSubitems(), 2700u);
    EXPECT_EQ(root->valueOfSubitems(), sumOfFiles(*root));
}

TEST(VNTThreadedScannerTest, ScanGoesOnAfterTheScannerIsDropped)
{
    TemporaryFolder tmp;
    for (int i = 0; i < 20; ++i)
        tmp.writeFile("d" + std::to_string(i) + "/e/f", 5);
    std::promise<void> done;
    std::shared_ptr<VNTFileContainer> root;
    {
        VNTThreadedScanner scanner(3);
        scanner.setCompletionHandler([&] { done.set_value(); });
        root = scanner.scanRootFolder(tmp.path());
    }
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(root->valueOfSubitems(), 100u);
}

// The completion handler runs on whichever thread finishes the scan, usually a
// pool thread; waiting for the scan there, or letting go of the last owner of
// the scanner, must not make the scanner wait for the very thread it is on.
TEST(VNTThreadedScannerTest, ScannerMayBeDroppedFromTheCompletionHandler)
{
    TemporaryFolder tmp;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 20; ++j)
            tmp.writeFile("d" + std::to_string(i) + "/e" + std::to_string(j) + "/f", 2);
    const std::thread::id caller = std::this_thread::get_id();
    bool droppedOnAPoolThread = false;
    for (int attempt = 0; attempt < 20 && !droppedOnAPoolThread; ++attempt) {
        auto holder = std::make_shared<VNTThreadedScanner>(4);
        std::recursive_mutex started; // held by this thread until scanRootFolder has returned
        auto done = std::make_shared<std::promise<bool>>();
        std::future<bool> finished = done->get_future();
        // Touches nothing of this frame once it has given its answer.
        holder->setCompletionHandler([&holder, &started, caller, done] {
            bool onPool;
            {
                std::lock_guard lock(started);
                onPool = std::this_thread::get_id() != caller;
                if (onPool) {
                    holder->waitUntilFinished();
                    holder.reset();
                }
            }
            done->set_value(onPool);
        });
        std::shared_ptr<VNTFileContainer> root;
        {
            std::lock_guard lock(started);
            root = holder->scanRootFolder(tmp.path());
        }
        ASSERT_EQ(finished.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        droppedOnAPoolThread = finished.get();
        EXPECT_EQ(root->valueOfSubitems(), 1600u);
    }
    EXPECT_TRUE(droppedOnAPoolThread) << "the scan never finished on a pool thread";
}

TEST(VNTThreadedScannerTest, SecondScanOnOneScannerAppendsToTheSameRoot)
{
    TemporaryFolder tmp;
    tmp.writeFile("one/a", 4);
    tmp.writeFile("two/b", 6);
    VNTThreadedScanner scanner(2);
    auto first = scanner.scanRootFolder(tmp.file("one"));
    scanner.waitUntilFinished();
    auto second = scanner.scanRootFolder(tmp.file("two"));
    scanner.waitUntilFinished();
    EXPECT_EQ(first, second);
    EXPECT_EQ(names(*second), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(second->itemName(), tmp.file("two"));
    EXPECT_EQ(second->valueOfSubitems(), 10u);
}

TEST(VNTThreadedScannerTest, ProgressCountsWhatTheTreeHolds)
{
    TemporaryFolder tmp;
    for (int i = 0; i < 20; ++i)
        tmp.writeFile("p" + std::to_string(i % 4) + "/q" + std::to_string(i), std::size_t(i));
    VNTThreadedScanner scanner(3);
    auto root = scanner.scanRootFolder(tmp.path());
    // Reading the counters while the walk runs is allowed and never goes backwards.
    uint64_t last = 0;
    while (scanner.scanInProgress()) {
        const uint64_t now = scanner.progress().entries;
        EXPECT_GE(now, last);
        last = now;
    }
    scanner.waitUntilFinished();
    const VNTScanProgress progress = scanner.progress();
    EXPECT_EQ(progress.files, 20u);
    EXPECT_EQ(progress.folders, 4u);
    EXPECT_EQ(progress.entries, 24u);
    EXPECT_EQ(progress.bytes, 190u);
    EXPECT_EQ(progress.unreadableFolders, 0u);
    EXPECT_EQ(root->valueOfSubitems(), 190u);
}

TEST(VNTThreadedScannerTest, TreeDeeperThan4096LevelsAndPathsPastPathMax)
{
    TemporaryFolder tmp;
    constexpr int kDepth = 5000;
    const char* name = "level_name"; // 5000 * 11 bytes is far past PATH_MAX
    std::vector<int> fds{open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY)};
    for (int i = 0; i < kDepth; ++i) {
        ASSERT_EQ(mkdirat(fds.back(), name, 0755), 0);
        fds.push_back(openat(fds.back(), name, O_RDONLY | O_DIRECTORY));
        ASSERT_GE(fds.back(), 0);
    }
    const int file = openat(fds.back(), "bottom", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(write(file, "1234567", 7), 7);
    close(file);

    auto root = scan(tmp.path());
    int depth = 0;
    const VNTFileContainer* level = root.get();
    while (!level->subitems().empty() && level->subitems()[0]->isContainer()) {
        level = level->subitems()[0]->asContainer();
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    ASSERT_EQ(level->subitems().size(), 1u);
    EXPECT_EQ(level->subitems()[0]->itemName(), "bottom");
    EXPECT_EQ(root->valueOfSubitems(), 7u);

    // The temporary folder's own clean-up works by path; take the chain down here.
    unlinkat(fds.back(), "bottom", 0);
    for (int i = kDepth; i > 0; --i) {
        close(fds[i]);
        unlinkat(fds[i - 1], name, AT_REMOVEDIR);
    }
    close(fds[0]);
}

// Every level of a deep tree has a folder beside the one that goes deeper,
// so a walk that kept each folder open until its last sub-folder is opened
// would hold one descriptor per level. The result must be the same at every
// thread count, also with far fewer descriptors than levels.
TEST(VNTThreadedScannerTest, DeepBranchingTreeGivesOneResultAtAnyThreadCountAndDescriptorLimit)
{
    TemporaryFolder tmp;
    constexpr int kDepth = 1500; // two bytes a level: the deepest path stays inside PATH_MAX for the clean-up
    int at = open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(at, 0);
    for (int i = 0; i < kDepth; ++i) {
        // Names that change from level to level, so that the listing puts the
        // deeper folder before its sibling at some levels and after it at others.
        const std::string deeper(1, char('a' + i % 13)), sibling(1, char('n' + i % 13));
        ASSERT_EQ(mkdirat(at, deeper.c_str(), 0755), 0);
        ASSERT_EQ(mkdirat(at, sibling.c_str(), 0755), 0);
        const int file = openat(at, (sibling + "/f").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_EQ(write(file, "12", 2), 2);
        close(file);
        const int next = openat(at, deeper.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(at);
        ASSERT_GE(at = next, 0);
    }
    close(at);
    const uint64_t total = 2 * kDepth;

    struct Result {
        uint64_t total = 0;
        uint64_t unreadable = 0;
        std::string fingerprint;
    };
    auto scanned = [&](unsigned threads) {
        VNTThreadedScanner scanner(threads);
        auto root = scanner.scanRootFolder(tmp.path());
        scanner.waitUntilFinished();
        return Result{root->valueOfSubitems(), scanner.progress().unreadableFolders, fingerprint(*root)};
    };
    const Result expected = scanned(1);
    ASSERT_EQ(expected.total, total);
    ASSERT_EQ(expected.unreadable, 0u);
    for (unsigned threads : {2u, 4u, 0u}) {
        const Result result = scanned(threads);
        EXPECT_EQ(result.total, total) << threads << " threads";
        EXPECT_EQ(result.fingerprint, expected.fingerprint) << threads << " threads";
    }

    // The same under a limit of 256 descriptors (prlimit --nofile=256), in a child.
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        const rlimit limit{256, 256};
        std::string out = setrlimit(RLIMIT_NOFILE, &limit) == 0 ? "" : "setrlimit failed\n";
        for (unsigned threads : {1u, 2u, 4u, 16u, 0u}) {
            const Result result = scanned(threads);
            if (result.total != total || result.unreadable != 0 || result.fingerprint != expected.fingerprint)
                out += std::to_string(threads) + " threads: total " + std::to_string(result.total) + ", unreadable " +
                       std::to_string(result.unreadable) + (result.fingerprint == expected.fingerprint ? "" : ", tree differs") +
                       "\n";
        }
        const ssize_t written = write(report[1], out.data(), out.size());
        _exit(written == ssize_t(out.size()) ? 0 : 1);
    }
    close(report[1]);
    std::string problems;
    char buffer[512];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;)
        problems.append(buffer, std::size_t(n));
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(problems, "") << "with 256 descriptors";
}

// Three sparse files of 2^63 - 1 bytes (tmpfs allows them): the total stays
// at 2^64 - 1 instead of wrapping to a small number.
TEST(VNTThreadedScannerTest, TotalsPastTheLargestSizeStayAtIt)
{
    char folder[] = "/dev/shm/vantory-test-XXXXXX";
    if (!mkdtemp(folder))
        GTEST_SKIP() << "no /dev/shm here";
    const std::string base = folder;
    constexpr off_t kHalf = std::numeric_limits<off_t>::max();
    bool made = true;
    for (const char* name : {"a", "b", "sub/c"}) {
        mkdir((base + "/sub").c_str(), 0755);
        const int fd = open((base + "/" + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        made = made && fd >= 0 && ftruncate(fd, kHalf) == 0;
        if (fd >= 0)
            close(fd);
    }
    if (made) {
        for (unsigned threads : {1u, 4u}) {
            VNTThreadedScanner scanner(threads);
            auto root = scanner.scanRootFolder(base);
            scanner.waitUntilFinished();
            EXPECT_EQ(root->valueOfSubitems(), std::numeric_limits<uint64_t>::max()) << threads << " threads";
            EXPECT_EQ(scanner.progress().bytes, std::numeric_limits<uint64_t>::max()) << threads << " threads";
        }
    }
    for (const char* name : {"a", "b", "sub/c", "sub"})
        remove((base + "/" + name).c_str());
    rmdir(base.c_str());
    if (!made)
        GTEST_SKIP() << "/dev/shm does not take files of 2^63 - 1 bytes";
}

TEST(VNTThreadedScannerTest, BigFolderOf30000Entries)
{
    TemporaryFolder tmp;
    tmp.makeFolder("big");
    const int dir = open(tmp.file("big").c_str(), O_RDONLY | O_DIRECTORY);
    constexpr int kCount = 30000; // the million-entry folder is in bench/
    uint64_t expected = 0;
    for (int i = 0; i < kCount; ++i) {
        const int fd = openat(dir, ("n" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, i % 977), 0);
        close(fd);
        expected += uint64_t(i % 977);
    }
    close(dir);
    // One thread lists a folder this big; its files' sizes are read by many.
    for (unsigned threads : {1u, 8u}) {
        auto root = scan(tmp.path(), threads);
        const VNTFileContainer* big = child(*root, "big")->asContainer();
        ASSERT_EQ(big->subitems().size(), std::size_t(kCount));
        for (const VNTFileItem* item : big->subitems())
            ASSERT_EQ(item->itemSize(), std::stoul(std::string(item->itemName()).substr(1)) % 977) << item->itemName();
        EXPECT_EQ(root->valueOfSubitems(), expected);
    }

    // A big first level: the root's own sizes are read the same way.
    auto root = scan(tmp.file("big"), 8);
    EXPECT_EQ(root->subitems().size(), std::size_t(kCount));
    EXPECT_EQ(root->valueOfSubitems(), expected);
}

// FUSE and network file systems may give names past 255 bytes (FUSE allows
// 1024). A folder of such a name is opened by its whole name, and a file of
// such a name in a large folder, whose size is read after the listing, too.
TEST(VNTThreadedScannerTest, NamesLongerThan255BytesOnFuse)
{
    const std::string longFolder(300, 'F');
    const std::string longFile(400, 'n');
    std::vector<FuseNameTree::Entry> entries{{longFolder, 0, true}, {longFolder + "/inner", 7, false},
                                             {"big", 0, true}};
    for (int i = 0; i < 1100; ++i) // past the files sized while listing
        entries.push_back({"big/f" + std::to_string(i), 1, false});
    entries.push_back({"big/" + longFile, 5, false});
    FuseNameTree tree(entries);
    if (!tree.mounted())
        GTEST_SKIP() << "cannot mount a FUSE file system here";

    for (unsigned threads : {1u, 4u}) {
        auto root = scan(tree.path(), threads);
        const VNTFileItem* folder = child(*root, longFolder);
        ASSERT_TRUE(folder && folder->isContainer());
        EXPECT_EQ(names(*folder->asContainer()), std::vector<std::string>{"inner"}) << threads << " threads";
        const VNTFileContainer* big = child(*root, "big")->asContainer();
        ASSERT_NE(child(*big, longFile), nullptr);
        EXPECT_EQ(child(*big, longFile)->itemSize(), 5u) << threads << " threads";
        EXPECT_EQ(root->valueOfSubitems(), 7u + 1100u + 5u) << threads << " threads";
    }
}

TEST(VNTThreadedScannerTest, FoldersOnAnotherFileSystemStayEmpty)
{
    // /dev and the file systems mounted inside it (/dev/shm, /dev/pts) are
    // there on every Linux system and small enough to scan in a test.
    struct stat dev, mounted;
    std::string inside;
    for (const char* candidate : {"shm", "pts", "mqueue", "hugepages"}) {
        if (stat("/dev", &dev) == 0 && stat(("/dev/" + std::string(candidate)).c_str(), &mounted) == 0 &&
            S_ISDIR(mounted.st_mode) && mounted.st_dev != dev.st_dev) {
            inside = candidate;
            break;
        }
    }
    if (inside.empty())
        GTEST_SKIP() << "no file system is mounted on a folder inside /dev here";
    auto root = scan("/dev");
    const VNTFileItem* node = child(*root, inside);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->isContainer());
    EXPECT_TRUE(node->asContainer()->subitems().empty()) << "/dev/" << inside << " was walked";
}

TEST(VNTThreadedScannerTest, ScanningTheFileSystemRootListsItsFirstLevel)
{
    VNTThreadedScanner scanner;
    auto root = scanner.scanRootFolder("/");
    scanner.cancelScanInProgress();
    scanner.waitUntilFinished();
    EXPECT_EQ(root->itemName(), "/");
    EXPECT_NE(child(*root, "tmp"), nullptr);
    EXPECT_NE(child(*root, "usr"), nullptr);
}

// Run in a child process as a user that cannot read the locked folder: the
// test process itself usually runs as root, which reads every folder.
TEST(VNTThreadedScannerTest, UnreadableFolderStaysEmptyAndIsCounted)
{
    TemporaryFolder tmp;
    tmp.writeFile("open/visible", 4);
    tmp.writeFile("locked/secret", 1000);
    tmp.writeFile("locked/sub/deeper", 1000);
    tmp.writeFile("after", 6);
    // Listable but not searchable: its files are listed and cannot be queried.
    tmp.writeFile("listed/one", 300);
    tmp.writeFile("listed/two", 300);
    chmod(tmp.file("listed").c_str(), 0644);
    // More files than are sized while listing: the rest would go to size batches.
    for (int i = 0; i < 1100; ++i)
        tmp.writeFile("many/f" + std::to_string(i), 1);
    chmod(tmp.file("many").c_str(), 0644);
    chmod(tmp.path().c_str(), 0755);
    chmod(tmp.file("open").c_str(), 0755);
    chmod(tmp.file("open/visible").c_str(), 0644);
    chmod(tmp.file("after").c_str(), 0644);
    chmod(tmp.file("locked").c_str(), 0000);
    const UnprivilegedRun run = runAsUnprivilegedUser(tmp.path(), [&] {
        VNTThreadedScanner scanner(2);
        auto root = scanner.scanRootFolder(tmp.path());
        scanner.waitUntilFinished();
        const VNTFileItem* locked = child(*root, "locked");
        return std::to_string(scanner.progress().unreadableFolders) + " " +
               std::to_string(locked && locked->isContainer() ? locked->asContainer()->subitems().size() : 99) + " " +
               std::to_string(root->valueOfSubitems()) + " " +
               std::to_string(root->unreadableFolders().value_or(99)) + " " +
               (locked && locked->isUnreadable() ? "marked" : "unmarked") + " " +
               (child(*root, "open")->isUnreadable() || root->isUnreadable() ? "others marked" : "others not");
    });
    if (run.outcome == UnprivilegedRun::Outcome::CannotReach)
        GTEST_SKIP() << "the unprivileged user cannot reach the temporary folder (" << tmp.path() << ")";
    ASSERT_EQ(run.outcome, UnprivilegedRun::Outcome::Finished) << "could not scan as the unprivileged user";
    // Three folders could not be read: the locked one, and the two whose files
    // cannot be queried, each once however many files it lists.
    EXPECT_EQ(run.result, "3 0 10 3 marked others not");
}

// Run in a child process as an unprivileged user whose process limit is
// already reached (the limit does not hold for root): no pool thread can be made.
TEST(VNTThreadedScannerTest, ScanWithoutAnyPoolThreadIsWalkedOnTheCallersThread)
{
    TemporaryFolder tmp;
    tmp.writeFile("a/b/c", 5);
    tmp.writeFile("a/d", 6);
    tmp.writeFile("e", 7);
    for (const char* path : {"", "/a", "/a/b"})
        chmod((tmp.path() + path).c_str(), 0755);

    const UnprivilegedRun run = runWithoutAThread(
        tmp.path(),
        [&] {
            try {
                VNTThreadedScanner scanner(4);
                auto root = scanner.scanRootFolder(tmp.path());
                scanner.waitUntilFinished();
                return std::to_string(root->valueOfSubitems()) + " " + std::to_string(scanner.progress().entries);
            } catch (const std::exception& error) {
                return std::string(error.what());
            }
        });
    if (run.outcome == UnprivilegedRun::Outcome::CannotReach)
        GTEST_SKIP() << "the unprivileged user cannot reach the temporary folder (" << tmp.path() << ")";
    ASSERT_NE(run.outcome, UnprivilegedRun::Outcome::Failed) << "the scan ended the process";
    ASSERT_EQ(run.outcome, UnprivilegedRun::Outcome::Finished)
        << "could not become an unprivileged user with a process limit";
    EXPECT_EQ(run.result, "18 5");
}

// Runs `body` in a child process with a private mount namespace, so that its
// mounts vanish with it whatever happens. Answers what the body returned, or
// "SKIP: why" when this system does not allow mounting.
std::string inPrivateMountNamespace(const std::function<std::string()>& body)
{
    int out[2];
    if (pipe(out) != 0)
        return "SKIP: no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        std::string result;
        if (unshare(CLONE_NEWNS) != 0)
            result = std::string("SKIP: cannot make a mount namespace: ") + std::strerror(errno);
        else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            result = std::string("SKIP: cannot make the mounts private: ") + std::strerror(errno);
        else
            result = body();
        (void)!write(out[1], result.data(), result.size());
        _exit(0);
    }
    close(out[1]);
    std::string result;
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        result.append(buffer, std::size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child process failed";
    return result;
}

bool run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// What a scan of `path` gives for every way of keeping out of mounts and two
// thread counts: each first-level folder's total, or "empty" for an empty node.
std::string mountSummary(const std::string& path)
{
    std::string out;
    for (bool openat2 : {true, false}) {
        for (unsigned threads : {1u, 4u}) {
            VNTThreadedScanner scanner(threads);
            scanner.setUseOpenat2(openat2);
            auto root = scanner.scanRootFolder(path);
            scanner.waitUntilFinished();
            std::string line = openat2 ? "openat2" : "mount ids";
            line += " " + std::to_string(threads) + ":";
            std::vector<std::string> folders;
            for (const VNTFileItem* item : root->subitems()) {
                if (const VNTFileContainer* folder = item->asContainer())
                    folders.push_back(" " + std::string(item->itemName()) + "=" +
                                      (folder->subitems().empty() ? std::string("empty")
                                                                  : std::to_string(folder->valueOfSubitems())));
            }
            std::sort(folders.begin(), folders.end());
            for (const std::string& folder : folders)
                line += folder;
            line += " total=" + std::to_string(root->valueOfSubitems());
            out += line + "\n";
        }
    }
    return out;
}

std::string expectedForEveryWay(const std::string& line)
{
    std::string out;
    for (const char* way : {"openat2 1:", "openat2 4:", "mount ids 1:", "mount ids 4:"})
        out += way + line + "\n";
    return out;
}

// One rule on both ways of walking: a mount point of any kind is an empty
// folder node; a folder inside the same mount is walked whatever its device.
TEST(VNTThreadedScannerTest, MountPointsStayEmptyAndFoldersOfTheSameMountAreWalked)
{
    TemporaryFolder tmp;
    tmp.writeFile("tree/a plain/file", 10);
    tmp.writeFile("tree/b source/file", 20);
    tmp.makeFolder("tree/c bind");
    tmp.makeFolder("tree/d tmpfs");
    const std::string result = inPrivateMountNamespace([&] {
        if (mount(tmp.file("tree/b source").c_str(), tmp.file("tree/c bind").c_str(), nullptr, MS_BIND, nullptr) != 0)
            return std::string("SKIP: cannot bind-mount: ") + std::strerror(errno);
        if (mount("vantory-test", tmp.file("tree/d tmpfs").c_str(), "tmpfs", 0, "size=1m") != 0)
            return std::string("SKIP: cannot mount a tmpfs: ") + std::strerror(errno);
        tmp.writeFile("tree/d tmpfs/inside", 30);
        return mountSummary(tmp.file("tree"));
    });
    if (result.rfind("SKIP: ", 0) == 0)
        GTEST_SKIP() << result.substr(6);
    // The bind mount shows the 20 bytes of "b source" a second time, the
    // tmpfs 30 more: neither is walked.
    EXPECT_EQ(result, expectedForEveryWay(" a plain=10 b source=20 c bind=empty d tmpfs=empty total=30"));
}

// btrfs subvolumes have devices of their own but lie inside one mount: they
// are walked, and the mount point of the btrfs itself is not.
TEST(VNTThreadedScannerTest, BtrfsSubvolumesAreWalkedAndTheBtrfsMountIsNot)
{
    if (!run("command -v mkfs.btrfs") || !run("command -v btrfs"))
        GTEST_SKIP() << "mkfs.btrfs and btrfs are not installed (Debian: btrfs-progs)";
    TemporaryFolder tmp;
    const std::string image = tmp.file("btrfs.img");
    if (!run("truncate -s 128M '" + image + "' && mkfs.btrfs -q '" + image + "'"))
        GTEST_SKIP() << "mkfs.btrfs cannot make an image here";
    tmp.writeFile("tree/before", 5);
    tmp.makeFolder("tree/volume");
    const std::string volume = tmp.file("tree/volume");
    const std::string result = inPrivateMountNamespace([&] {
        if (!run("mount -o loop '" + image + "' '" + volume + "'"))
            return std::string("SKIP: cannot mount a loop device here");
        std::string summary;
        if (run("btrfs subvolume create '" + volume + "/sub'") &&
            run("btrfs subvolume create '" + volume + "/sub/nested'")) {
            tmp.writeFile("tree/volume/top", 40);
            tmp.writeFile("tree/volume/sub/file", 50);
            tmp.writeFile("tree/volume/sub/nested/file", 60);
            struct stat top {}, nested {};
            stat(volume.c_str(), &top);
            stat((volume + "/sub/nested").c_str(), &nested);
            summary = top.st_dev != nested.st_dev ? "" : "the subvolume has the device of its parent\n";
            summary += mountSummary(tmp.file("tree")) + "--\n" + mountSummary(volume);
        } else {
            summary = "cannot make the subvolumes";
        }
        run("umount '" + volume + "'");
        return summary;
    });
    if (result.rfind("SKIP: ", 0) == 0)
        GTEST_SKIP() << result.substr(6);
    EXPECT_EQ(result, expectedForEveryWay(" volume=empty total=5") + "--\n" + expectedForEveryWay(" sub=110 total=150"));
}

std::shared_ptr<VNTFileContainer> scanDiskUsage(const std::string& path, unsigned threads = 4)
{
    VNTThreadedScanner scanner(threads, VNTSizeMeasure::DiskUsage);
    auto root = scanner.scanRootFolder(path);
    scanner.waitUntilFinished();
    EXPECT_EQ(root->sizeMeasure(), VNTSizeMeasure::DiskUsage);
    return root;
}

// du's answer for `path`: the bytes of the blocks below it, each inode once.
uint64_t duBytes(const std::string& path)
{
    FILE* pipe = popen(("du -s -x -B1 '" + path + "' 2>/dev/null").c_str(), "r");
    if (!pipe)
        return 0;
    unsigned long long bytes = 0;
    if (std::fscanf(pipe, "%llu", &bytes) != 1)
        bytes = 0;
    pclose(pipe);
    return bytes;
}

uint64_t blocksOf(const std::string& path)
{
    struct stat st {};
    lstat(path.c_str(), &st);
    return uint64_t(st.st_blocks) * 512;
}

void writeAt(const std::string& path, off_t offset, std::string_view data)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(pwrite(fd, data.data(), data.size(), offset), ssize_t(data.size()));
    close(fd);
}

// Disk usage of small, sparse, multi-link, link and folder fixtures against
// du -s -x -B1 and against each file's own st_blocks.
TEST(VNTThreadedScannerTest, DiskUsageEqualsDuOnAwkwardFixtures)
{
    if (std::system("du --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "du is not installed";
    TemporaryFolder tmp;
    struct Fixture {
        const char* name;
        std::function<void(const std::string& root, const std::string& at)> make; // relative, absolute
    };
    const Fixture fixtures[] = {
        {"small files", [&](const std::string& root, const std::string&) {
             for (int i = 0; i < 300; ++i)
                 tmp.writeFile(root + "/d" + std::to_string(i % 7) + "/f" + std::to_string(i), 100);
         }},
        {"sparse files", [&](const std::string& root, const std::string& at) {
             tmp.makeFolder(root);
             writeAt(at + "/huge", off_t(1) << 40, "end");      // 1 TiB long, one block
             writeAt(at + "/holes", 10 << 20, "x");
             writeAt(at + "/holes", 0, "start");
             const int fd = open((at + "/empty sparse").c_str(), O_WRONLY | O_CREAT, 0644);
             (void)!ftruncate(fd, off_t(5) << 40);
             close(fd);
         }},
        {"multi-link files", [&](const std::string& root, const std::string& at) {
             tmp.writeFile(root + "/a/original", 50000);
             for (int i = 0; i < 2000; ++i) {
                 const std::string folder = at + "/s" + std::to_string(i % 40);
                 mkdir(folder.c_str(), 0755);
                 ASSERT_EQ(link((at + "/a/original").c_str(), (folder + "/l" + std::to_string(i)).c_str()), 0);
             }
             // Links whose other names lie outside the scanned folder count once inside it.
             tmp.writeFile(root + "-outside/twice", 9000);
             ASSERT_EQ(link((at + "-outside/twice").c_str(), (at + "/inside").c_str()), 0);
         }},
        {"links and folders", [&](const std::string& root, const std::string& at) {
             tmp.writeFile(root + "/deep/er/still/file", 3000);
             tmp.makeFolder(root + "/empty");
             tmp.makeLink(root + "/short", "deep");
             tmp.makeLink(root + "/long", std::string(300, 'x'));  // a link that takes a block of its own
             tmp.makeLink(root + "/deep/folder link", "er");
             mkfifo((at + "/fifo").c_str(), 0644);
             for (int i = 0; i < 400; ++i) // a folder of several blocks
                 tmp.writeFile(root + "/wide/" + std::string(100, 'n') + std::to_string(i), 1);
         }},
        {"hard-linked links", [&](const std::string& root, const std::string& at) {
             // link(2) makes a second name of the link itself: one inode, counted once.
             tmp.makeLink(root + "/a/long", std::string(200, 'y'));
             tmp.makeFolder(root + "/b");
             ASSERT_EQ(link((at + "/a/long").c_str(), (at + "/a/again").c_str()), 0);
             ASSERT_EQ(link((at + "/a/long").c_str(), (at + "/b/third").c_str()), 0);
             // A snapshot made with cp -al (the rsnapshot idiom) shares every inode, links included.
             tmp.writeFile(root + "/daily.0/file", 7000);
             tmp.makeLink(root + "/daily.0/pointer", std::string(300, 'z'));
             tmp.makeLink(root + "/daily.0/folder", "..");
             ASSERT_EQ(std::system(("cp -al '" + at + "/daily.0' '" + at + "/daily.1'").c_str()), 0);
         }},
    };
    for (const Fixture& fixture : fixtures) {
        const std::string root = tmp.file(fixture.name);
        fixture.make(fixture.name, root);
        const uint64_t du = duBytes(root);
        ASSERT_GT(du, 0u) << fixture.name;
        for (unsigned threads : {1u, 4u})
            EXPECT_EQ(scanDiskUsage(root, threads)->valueOfSubitems(), du) << fixture.name << ", " << threads << " threads";
        // The length measure is unchanged by all this.
        EXPECT_EQ(scan(root)->sizeMeasure(), VNTSizeMeasure::FileSize);
    }

    auto sparse = scanDiskUsage(tmp.file("sparse files"));
    EXPECT_EQ(child(*sparse, "huge")->itemSize(), blocksOf(tmp.file("sparse files/huge")));
    EXPECT_LT(child(*sparse, "huge")->itemSize(), uint64_t(1) << 20);
    EXPECT_EQ(child(*sparse, "empty sparse")->itemSize(), 0u);
    EXPECT_EQ(scan(tmp.file("sparse files"))->valueOfSubitems(), (uint64_t(1) << 40) + 3 + (10 << 20) + 1 + (uint64_t(5) << 40));

    auto links = scanDiskUsage(tmp.file("links and folders"));
    EXPECT_EQ(links->itemSize(), blocksOf(tmp.file("links and folders")) + blocksOf(tmp.file("links and folders/long")))
        << "a folder's own size is its blocks and those of the links it holds";
    const VNTFileItem* wide = child(*links, "wide");
    EXPECT_EQ(wide->itemSize(), blocksOf(tmp.file("links and folders/wide")));
    EXPECT_GT(wide->itemSize(), 4096u);
    EXPECT_EQ(child(*links, "short")->itemSize(), 0u) << "a link to a folder stays an empty node of size 0";
}

// Which link of a multi-link file gets its size does not depend on threads
// or timing: always the one whose path sorts first.
TEST(VNTThreadedScannerTest, MultiLinkFilesCountOnceOnTheFirstPathAtEveryThreadCount)
{
    TemporaryFolder tmp;
    tmp.writeFile("tree/m/original", 40000);
    tmp.writeFile("tree/other", 1000);
    for (int i = 0; i < 10000; ++i) {
        const std::string folder = tmp.file("tree/f" + std::to_string(i % 64));
        mkdir(folder.c_str(), 0755);
        ASSERT_EQ(link(tmp.file("tree/m/original").c_str(), (folder + "/link" + std::to_string(i)).c_str()), 0);
    }
    const uint64_t size = blocksOf(tmp.file("tree/m/original"));
    std::string first;
    for (unsigned threads : {1u, 2u, 32u}) {
        for (int run = 0; run < 10; ++run) {
            auto root = scanDiskUsage(tmp.file("tree"), threads);
            const std::string now = fingerprint(*root);
            if (first.empty())
                first = now;
            ASSERT_EQ(now, first) << threads << " threads, run " << run;
        }
    }
    auto root = scanDiskUsage(tmp.file("tree"));
    // "f0/link0" sorts before every other path of the inode, "m/original" included.
    const VNTFileContainer* f0 = child(*root, "f0")->asContainer();
    EXPECT_EQ(child(*f0, "link0")->itemSize(), size);
    EXPECT_EQ(child(*f0, "link64")->itemSize(), 0u);
    EXPECT_EQ(child(*child(*root, "m")->asContainer(), "original")->itemSize(), 0u);
    uint64_t folders = root->itemSize();
    for (const VNTFileItem* item : root->subitems())
        if (item->isContainer())
            folders += item->itemSize();
    EXPECT_EQ(root->valueOfSubitems(), folders + size + blocksOf(tmp.file("tree/other")));
    EXPECT_EQ(f0->valueOfSubitems(), f0->itemSize() + size) << "the totals above the chosen link are corrected";
}

} // namespace

// The pool's threads take the scheduling asked for, each on its own, and the
// thread that started the scan keeps its own. Seen from the completion handler
// when it runs on a pool thread (it may run on the caller's; then try again).
TEST(VNTThreadedScannerTest, PoolThreadsTakeTheWorkerPriority)
{
    TemporaryFolder tmp;
    for (int i = 0; i < 30; ++i)
        tmp.writeFile("d/e" + std::to_string(i) + "/f", 3);
    errno = 0;
    const int callerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    ASSERT_EQ(errno, 0);
    const int callerPolicy = sched_getscheduler(0);
    const int lowered = std::min(callerNice + 10, 19);
    struct Case {
        VNTWorkerPriority priority;
        int policy;
        int nice; // ignored for SCHED_IDLE, which has no nice of its own
    };
    const Case cases[] = {
        {VNTWorkerPriority::Normal, callerPolicy, callerNice},
        {VNTWorkerPriority::Lowered, SCHED_OTHER, lowered},
        {VNTWorkerPriority::Batch, SCHED_BATCH, lowered},
        {VNTWorkerPriority::Idle, SCHED_IDLE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.priority));
        bool seenOnAPoolThread = false;
        for (int attempt = 0; attempt < 50 && !seenOnAPoolThread; ++attempt) {
            VNTThreadedScanner scanner(3);
            scanner.setWorkerPriority(c.priority);
            EXPECT_EQ(scanner.workerPriority(), c.priority);
            const std::thread::id caller = std::this_thread::get_id();
            std::atomic<bool> onPool{false};
            std::atomic<int> policy{-1}, nice{-100};
            scanner.setCompletionHandler([&] {
                if (std::this_thread::get_id() == caller)
                    return;
                policy = sched_getscheduler(0);
                nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
                onPool = true;
            });
            auto root = scanner.scanRootFolder(tmp.path());
            scanner.waitUntilFinished();
            EXPECT_EQ(root->valueOfSubitems(), 90u);
            if (!onPool)
                continue;
            seenOnAPoolThread = true;
            EXPECT_EQ(policy.load(), c.policy);
            if (c.policy != SCHED_IDLE) {
                EXPECT_EQ(nice.load(), c.nice);
            }
        }
        EXPECT_TRUE(seenOnAPoolThread);
        errno = 0;
        EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), callerNice);
        EXPECT_EQ(sched_getscheduler(0), callerPolicy);
    }
}

// By default one thread per core the process may run on, and never fewer than
// four: a cold walk spends its time waiting for the disk, even on one core.
TEST(VNTThreadedScannerTest, DefaultThreadCountIsOnePerCoreAndAtLeastFour)
{
    cpu_set_t set;
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const unsigned cores = static_cast<unsigned>(CPU_COUNT(&set));
    EXPECT_EQ(VNTThreadedScanner().workerCount(), std::max(cores, 4u));
    EXPECT_EQ(VNTThreadedScanner(2).workerCount(), 2u);
}

namespace {

TEST(VNTThreadedScannerTest, FirstLevelSnapshotHoldsTheWalkedFoldersWithTheirTotals)
{
    vantory::test::TemporaryFolder tmp;
    tmp.writeFile("big/a/one", 3000);
    tmp.writeFile("big/two", 2000);
    tmp.writeFile("small/three", 10);
    tmp.writeFile("loose", 77);
    VNTThreadedScanner scanner(4);
    EXPECT_EQ(scanner.firstLevelSnapshot(), nullptr) << "nothing before the root is listed";
    auto root = scanner.scanRootFolder(tmp.path());
    // Taken while the walk may still run: only growing totals, never more
    // than the end's.
    auto early = scanner.firstLevelSnapshot();
    ASSERT_NE(early, nullptr);
    scanner.waitUntilFinished();
    auto snapshot = scanner.firstLevelSnapshot();
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->itemName(), tmp.path());
    ASSERT_EQ(snapshot->subitems().size(), 2u);
    uint64_t sum = 0;
    for (const VNTFileItem* item : snapshot->subitems()) {
        ASSERT_TRUE(item->isContainer());
        const uint64_t size = item->asContainer()->valueOfSubitems();
        sum += size;
        EXPECT_EQ(size, item->itemName() == "big" ? 5000u : 10u) << item->itemName();
    }
    EXPECT_EQ(sum, 5010u);
    EXPECT_LE(early->valueOfSubitems(), sum);
}

} // namespace
