// One folder on disk scanned, changed in every way that matters and scanned
// again; each level's rows (state, sizes, change, bar, order) checked
// against what the test works out from the files themselves.
#include "scan/VNTCompareLevel.h"
#include "scan/VNTThreadedScanner.h"
#include "scan/VNTTreeArchive.h"
#include "tests/support/std/TemporaryFolder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vantory::test::TemporaryFolder;
using State = VNTTreeDiff::State;

std::shared_ptr<VNTFileContainer> scan(const std::string& path)
{
    VNTThreadedScanner scanner(4);
    auto root = scanner.scanRootFolder(path);
    scanner.waitUntilFinished();
    return root;
}

// What one level holds on disk: each entry's kind and its size (a folder's
// files' lengths, all the way down), by name.
struct OnDisk {
    bool isFolder = false;
    uint64_t size = 0;
};

uint64_t sizeOnDisk(const fs::path& path)
{
    if (!fs::is_directory(fs::symlink_status(path)))
        return fs::is_regular_file(fs::symlink_status(path)) ? fs::file_size(path) : 0;
    uint64_t total = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(path))
        total += sizeOnDisk(entry.path());
    return total;
}

std::map<std::string, OnDisk> levelOnDisk(const fs::path& folder)
{
    std::map<std::string, OnDisk> level;
    if (!fs::is_directory(folder))
        return level;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        level[entry.path().filename().string()] = {fs::is_directory(fs::symlink_status(entry.path())),
                                                   sizeOnDisk(entry.path())};
    return level;
}

struct Expected {
    std::string name;
    bool isFolder;
    uint64_t then, now;
    bool hadThen, hasNow;
    State state;
    uint64_t magnitude;
    bool shrank;
};

// The rows a level should have: every name once, or twice when it changed
// kind (gone, then new); largest change first, then by name.
std::vector<Expected> expectedRows(const std::map<std::string, OnDisk>& before,
                                   const std::map<std::string, OnDisk>& after)
{
    std::vector<Expected> rows;
    const auto add = [&rows](const std::string& name, const OnDisk* b, const OnDisk* a) {
        Expected e{name, (a ? a : b)->isFolder, b ? b->size : 0, a ? a->size : 0, b != nullptr, a != nullptr,
                   State::Same, 0, false};
        e.state = !b ? State::New : !a ? State::Gone : e.now > e.then ? State::Grown : e.now < e.then ? State::Shrunk : State::Same;
        e.shrank = e.now < e.then;
        e.magnitude = e.shrank ? e.then - e.now : e.now - e.then;
        rows.push_back(e);
    };
    std::vector<std::string> names;
    for (const auto& [name, _] : before)
        names.push_back(name);
    for (const auto& [name, _] : after)
        if (!before.count(name))
            names.push_back(name);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const auto b = before.find(name);
        const auto a = after.find(name);
        const OnDisk* was = b == before.end() ? nullptr : &b->second;
        const OnDisk* is = a == after.end() ? nullptr : &a->second;
        if (was && is && was->isFolder != is->isFolder) {
            add(name, was, nullptr);
            add(name, nullptr, is);
        } else {
            add(name, was, is);
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Expected& x, const Expected& y) { return x.magnitude > y.magnitude; });
    return rows;
}

void expectLevel(const VNTCompareLevel& level, const std::vector<Expected>& expected, const std::string& where)
{
    SCOPED_TRACE(where);
    ASSERT_EQ(level.rows().size(), expected.size());
    uint64_t largest = 0;
    for (const Expected& e : expected)
        largest = std::max(largest, e.magnitude);
    EXPECT_EQ(level.largestChange(), largest);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const VNTCompareLevel::Row& row = level.rows()[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(std::string(row.entry.name), e.name);
        EXPECT_EQ(row.entry.isFolder, e.isFolder);
        EXPECT_EQ(row.entry.oldItem != nullptr, e.hadThen);
        EXPECT_EQ(row.entry.newItem != nullptr, e.hasNow);
        EXPECT_EQ(row.entry.oldSize, e.then);
        EXPECT_EQ(row.entry.newSize, e.now);
        EXPECT_EQ(VNTTreeDiff::stateName(row.entry.state), VNTTreeDiff::stateName(e.state));
        EXPECT_EQ(row.magnitude, e.magnitude);
        EXPECT_EQ(row.shrank, e.shrank);
        EXPECT_FLOAT_EQ(row.barFraction, largest ? float(double(e.magnitude) / double(largest)) : 0.0f);
    }
}

class VNTCompareLevelTest : public ::testing::Test {
protected:
    // The folder before: files and folders of every kind of change to come.
    void makeBefore()
    {
        tmp_.writeFile("grow.txt", 100);
        tmp_.writeFile("shrink.txt", 5000);
        tmp_.writeFile("gone.txt", 50);
        tmp_.writeFile("same.txt", 10);
        tmp_.writeFile("rename-a.txt", 20);
        tmp_.makeFolder("photos");
        tmp_.writeFile("photos/a.jpg", 1000);
        tmp_.writeFile("photos/b.jpg", 2000);
        tmp_.makeFolder("work");
        tmp_.writeFile("work/w", 300);
        tmp_.makeFolder("archive");
        tmp_.writeFile("kind", 7);
        tmp_.makeFolder("reused");
        tmp_.writeFile("reused/r", 5);
        tmp_.makeFolder("deep/a/b/c/d");
        tmp_.writeFile("deep/a/b/c/d/file", 10);
        tmp_.writeFile("<b>markup</b> &amp;", 40);
        tmp_.makeFolder("\xff\xfe odd");
        tmp_.writeFile("\xff\xfe odd/x", 3);
    }

    // Every change: grown, shrunk, deleted, added, renamed, a folder moved,
    // a folder moved and grown, a file that became a folder, a folder gone
    // and a new one made in its place (its inode free again), a deep change,
    // names with markup and bytes that are not UTF-8.
    void change()
    {
        tmp_.writeFile("grow.txt", 900);
        tmp_.writeFile("shrink.txt", 1200);
        fs::remove(tmp_.file("gone.txt"));
        tmp_.writeFile("added.bin", 4000);
        fs::rename(tmp_.file("rename-a.txt"), tmp_.file("rename-b.txt"));
        fs::rename(tmp_.file("photos"), tmp_.file("archive/photos"));
        fs::rename(tmp_.file("work"), tmp_.file("archive/work"));
        tmp_.writeFile("archive/work/x", 200);
        fs::remove(tmp_.file("kind"));
        tmp_.makeFolder("kind");
        tmp_.writeFile("kind/f", 3);
        fs::remove_all(tmp_.file("reused"));
        tmp_.makeFolder("fresh");
        tmp_.writeFile("fresh/n", 6);
        tmp_.writeFile("deep/a/b/c/d/file", 60);
        tmp_.writeFile("<b>markup</b> &amp;", 80);
        tmp_.writeFile("\xff\xfe odd/y", 30);
    }

    TemporaryFolder tmp_;
};

TEST_F(VNTCompareLevelTest, everyLevelMatchesTheFilesOnDisk)
{
    makeBefore();
    const std::vector<std::string> levels = {"", "archive", "deep/a/b/c/d", "kind", "\xff\xfe odd", "photos"};
    std::map<std::string, std::map<std::string, OnDisk>> before;
    for (const std::string& level : levels)
        before[level] = levelOnDisk(fs::path(tmp_.path()) / level);
    // Through a stored result, as the window compares them.
    const std::string stored = tmp_.path() + "/../compare-before.archive";
    ASSERT_TRUE(VNTTreeArchive::writeRootToFile(*scan(tmp_.path()), stored));
    std::shared_ptr<const VNTFileContainer> then = VNTTreeArchive::readRootFromFile(stored);
    fs::remove(stored);
    ASSERT_TRUE(then);

    change();
    std::shared_ptr<const VNTFileContainer> now = scan(tmp_.path());
    std::string error;
    std::optional<VNTTreeDiff> diff = VNTTreeDiff::compare(then, now, error);
    ASSERT_TRUE(diff) << error;

    for (const std::string& level : levels) {
        const auto after = levelOnDisk(fs::path(tmp_.path()) / level);
        const VNTCompareLevel rows = VNTCompareLevel::build(VNTCompareLevel::folderAt(then.get(), level),
                                                            VNTCompareLevel::folderAt(now.get(), level));
        expectLevel(rows, expectedRows(before[level], after), level.empty() ? "top" : level);
        uint64_t thenTotal = 0;
        for (const auto& [_, entry] : before[level])
            thenTotal += entry.size;
        EXPECT_EQ(rows.oldTotal(), thenTotal);
        uint64_t nowTotal = 0;
        for (const auto& [_, entry] : after)
            nowTotal += entry.size;
        EXPECT_EQ(rows.newTotal(), nowTotal);
    }

    // A few rows by hand, so a fault shared by both computations shows too.
    const VNTCompareLevel top = VNTCompareLevel::build(then.get(), now.get());
    const auto row = [&top](std::string_view name, bool folder) -> const VNTCompareLevel::Row* {
        for (const VNTCompareLevel::Row& r : top.rows())
            if (r.entry.name == name && r.entry.isFolder == folder)
                return &r;
        return nullptr;
    };
    ASSERT_TRUE(row("shrink.txt", false) && row("added.bin", false) && row("kind", false) && row("kind", true));
    EXPECT_EQ(row("shrink.txt", false)->magnitude, 3800u);
    EXPECT_TRUE(row("shrink.txt", false)->shrank);
    EXPECT_EQ(top.rows().front().entry.name, "added.bin"); // the largest change: +4000
    EXPECT_FLOAT_EQ(top.rows().front().barFraction, 1.0f);
    EXPECT_EQ(row("kind", false)->entry.state, State::Gone);
    EXPECT_EQ(row("kind", true)->entry.state, State::New);
    EXPECT_EQ(row("rename-a.txt", false)->entry.state, State::Gone);
    EXPECT_EQ(row("rename-b.txt", false)->entry.state, State::New);
    EXPECT_EQ(row("reused", true)->entry.state, State::Gone);
    EXPECT_EQ(row("fresh", true)->entry.state, State::New);
    EXPECT_EQ(row("same.txt", false)->entry.state, State::Same);
    EXPECT_EQ(row("same.txt", false)->barFraction, 0.0f);

    // The deep change is the folder whose own files grew most below "deep".
    const auto& own = diff->ownGrowth();
    const auto deep = std::find_if(own.begin(), own.end(), [](const VNTTreeDiff::Growth& g) { return g.path == "deep/a/b/c/d"; });
    ASSERT_NE(deep, own.end());
    EXPECT_EQ(uint64_t(deep->change), 50u);
    EXPECT_EQ(VNTCompareLevel::folderAt(now.get(), "deep/a/b/c/d")->valueOfSubitems(), 60u);
}

ino_t inodeOf(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The same changes, the two trees compared as scanned (each folder keeps
// its identity): the two folders moved are found on both sides, the one
// that grew on the way counts its growth once, where it is now; a new folder
// on the inode of a removed one is no move, nor is a renamed file.
TEST_F(VNTCompareLevelTest, movedFoldersAreFoundOnBothSides)
{
    makeBefore();
    const ino_t reusedInode = inodeOf(tmp_.file("reused"));
    std::shared_ptr<const VNTFileContainer> then = scan(tmp_.path());
    change();
    std::shared_ptr<const VNTFileContainer> now = scan(tmp_.path());
    const bool inodeReused = inodeOf(tmp_.file("fresh")) == reusedInode;
    if (!inodeReused)
        std::printf("note: the file system gave \"fresh\" a new inode; the reuse is checked on trees made by hand too\n");

    const VNTMoveFinder moves = VNTMoveFinder::find(*then, *now);
    EXPECT_EQ(moves.count(), 2u);
    const VNTFileContainer* photos = VNTCompareLevel::folderAt(then.get(), "photos");
    const VNTFileContainer* work = VNTCompareLevel::folderAt(then.get(), "work");
    EXPECT_EQ(moves.movedTo(photos), VNTCompareLevel::folderAt(now.get(), "archive/photos"));
    EXPECT_EQ(moves.movedTo(work), VNTCompareLevel::folderAt(now.get(), "archive/work"));
    EXPECT_EQ(moves.movedTo(VNTCompareLevel::folderAt(then.get(), "reused")), nullptr);
    EXPECT_EQ(moves.movedFrom(VNTCompareLevel::folderAt(now.get(), "fresh")), nullptr);

    const VNTCompareLevel top = VNTCompareLevel::build(then.get(), now.get(), VNTCompareLevel::Order::ByChange, &moves);
    const VNTCompareLevel archive = VNTCompareLevel::build(VNTCompareLevel::folderAt(then.get(), "archive"),
                                                           VNTCompareLevel::folderAt(now.get(), "archive"),
                                                           VNTCompareLevel::Order::ByChange, &moves);
    const auto find = [](const VNTCompareLevel& level, std::string_view name) -> const VNTCompareLevel::Row* {
        for (const VNTCompareLevel::Row& row : level.rows())
            if (row.entry.name == name)
                return &row;
        return nullptr;
    };
    for (const char* name : {"photos", "work"}) {
        SCOPED_TRACE(name);
        const VNTCompareLevel::Row* away = find(top, name);
        const VNTCompareLevel::Row* here = find(archive, name);
        ASSERT_TRUE(away && here);
        EXPECT_TRUE(away->movedAway);
        EXPECT_EQ(VNTMoveFinder::pathOf(away->movedPartner), std::string("archive/") + name);
        EXPECT_EQ(away->magnitude, 0u); // counted where it is now
        EXPECT_FALSE(here->movedAway);
        EXPECT_EQ(VNTMoveFinder::pathOf(here->movedPartner), name);
    }
    // Then and now of the moved folders, from the files the test wrote.
    EXPECT_EQ(find(archive, "photos")->entry.oldSize, 3000u);
    EXPECT_EQ(find(archive, "photos")->entry.newSize, 3000u);
    EXPECT_EQ(find(archive, "photos")->magnitude, 0u);
    EXPECT_EQ(find(archive, "work")->entry.oldSize, 300u);
    EXPECT_EQ(find(archive, "work")->entry.newSize, 500u);
    EXPECT_EQ(find(archive, "work")->magnitude, 200u);
    // The level's largest change is the moved folder's growth, not its size.
    EXPECT_EQ(archive.largestChange(), 200u);
    EXPECT_EQ(find(top, "reused")->movedPartner, nullptr);
    EXPECT_EQ(find(top, "fresh")->movedPartner, nullptr);
    EXPECT_EQ(find(top, "rename-a.txt")->movedPartner, nullptr);
    // What a moved folder holds stays at its place within it: no move of its own.
    EXPECT_EQ(find(top, "kind")->movedPartner, nullptr);

    // Through a stored result the identities come back, and so do the moves.
    const std::string stored = tmp_.path() + "/../moves-before.archive";
    ASSERT_TRUE(VNTTreeArchive::writeRootToFile(*then, stored));
    std::shared_ptr<const VNTFileContainer> read = VNTTreeArchive::readRootFromFile(stored);
    fs::remove(stored);
    ASSERT_TRUE(read);
    EXPECT_EQ(VNTCompareLevel::folderAt(read.get(), "photos")->folderIdentity(), photos->folderIdentity());
    EXPECT_NE(photos->folderIdentity(), 0u);
    const VNTMoveFinder again = VNTMoveFinder::find(*read, *now);
    EXPECT_EQ(again.count(), 2u);
    EXPECT_EQ(again.movedTo(VNTCompareLevel::folderAt(read.get(), "work")), VNTCompareLevel::folderAt(now.get(), "archive/work"));

    // A tree without identities (stored before folders kept them): no moves.
    auto plain = VNTFileContainer::make(std::string(then->itemName()), 0);
    plain->appendContainer("photos", 0)->appendItem("a.jpg", 1000);
    EXPECT_EQ(VNTMoveFinder::find(*plain, *now).count(), 0u);
}

// Identities by hand: without a birth time a shared name must back the
// match (a freed inode taken by a new folder is not a move); two gone
// folders of one identity match nothing; with a birth time a new folder on
// the same inode has another identity.
TEST_F(VNTCompareLevelTest, identitiesDecideMovesAsTheySay)
{
    const uint64_t noBirth = VNTFileContainer::identityOf(2049, 77, false, 0, 0);
    EXPECT_EQ(noBirth & VNTFileContainer::kIdentityHasBirth, 0u);
    EXPECT_NE(VNTFileContainer::identityOf(2049, 77, true, 1700000000, 5),
              VNTFileContainer::identityOf(2049, 77, true, 1700000100, 5));
    EXPECT_NE(VNTFileContainer::identityOf(2049, 77, true, 1, 2), 0u);

    const auto trees = [&](const char* oldChild, const char* newChild, bool twice) {
        auto before = VNTFileContainer::make("/d", 0);
        VNTFileContainer* a = before->appendContainer("a", 0);
        a->appendItem(oldChild, 1);
        a->setFolderIdentity(noBirth);
        if (twice)
            before->appendContainer("a2", 0)->setFolderIdentity(noBirth);
        auto after = VNTFileContainer::make("/d", 0);
        VNTFileContainer* b = after->appendContainer("b", 0);
        b->appendItem(newChild, 1);
        b->setFolderIdentity(noBirth);
        return std::pair{before, after};
    };
    auto [before, after] = trees("x", "x", false);
    EXPECT_EQ(VNTMoveFinder::find(*before, *after).count(), 1u);
    auto [reusedBefore, reusedAfter] = trees("x", "y", false);
    EXPECT_EQ(VNTMoveFinder::find(*reusedBefore, *reusedAfter).count(), 0u);
    auto [twiceBefore, twiceAfter] = trees("x", "x", true);
    EXPECT_EQ(VNTMoveFinder::find(*twiceBefore, *twiceAfter).count(), 0u);
}

TEST_F(VNTCompareLevelTest, bothOrdersAndPathsThatAreNotThere)
{
    auto before = VNTFileContainer::make("/d", 0);
    before->appendItem("b", 10);
    before->appendItem("a", 10);
    before->appendItem("n", 7);
    auto after = VNTFileContainer::make("/d", 0);
    after->appendItem("a", 30);
    after->appendItem("b", 30);
    after->appendContainer("n", 0)->appendItem("m", 1);
    after->appendItem("c", 1);

    VNTCompareLevel level = VNTCompareLevel::build(before.get(), after.get());
    std::vector<std::string> names;
    for (const auto& row : level.rows())
        names.push_back(std::string(row.entry.name) + (row.entry.isFolder ? "/" : ""));
    // Equal changes (+20) by name; the file "n" gone (-7), then the two +1s by name, the gone file first.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "n", "c", "n/"}));

    level.sort(VNTCompareLevel::Order::ByName);
    names.clear();
    for (const auto& row : level.rows())
        names.push_back(std::string(row.entry.name) + (row.entry.isFolder ? "/" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "n", "n/"}));
    level.sort(VNTCompareLevel::Order::ByChange);
    EXPECT_EQ(std::string(level.rows()[2].entry.name), "n");

    EXPECT_EQ(VNTCompareLevel::folderAt(after.get(), "."), after.get());
    EXPECT_EQ(VNTCompareLevel::folderAt(after.get(), "n")->itemName(), "n");
    EXPECT_EQ(VNTCompareLevel::folderAt(before.get(), "n"), nullptr); // a file there
    EXPECT_EQ(VNTCompareLevel::folderAt(after.get(), "n/m"), nullptr);
    EXPECT_EQ(VNTCompareLevel::folderAt(nullptr, "n"), nullptr);

    // A folder the later scan could not read is empty in its tree: marked
    // unreadable, with no change and no bar, never shrunk.
    auto readable = VNTFileContainer::make("/d", 0);
    readable->appendContainer("locked", 0)->appendItem("f", 500);
    readable->appendItem("g", 10);
    auto locked = VNTFileContainer::make("/d", 0);
    locked->appendContainer("locked", 0)->markUnreadable();
    locked->appendItem("g", 20);
    const VNTCompareLevel marked = VNTCompareLevel::build(readable.get(), locked.get());
    ASSERT_EQ(marked.rows().size(), 2u);
    EXPECT_EQ(marked.rows()[0].entry.name, "g");
    EXPECT_EQ(marked.rows()[1].entry.state, State::Unreadable);
    EXPECT_EQ(marked.rows()[1].magnitude, 0u);
    EXPECT_FALSE(marked.rows()[1].shrank);
    EXPECT_EQ(marked.largestChange(), 10u);

    // Nothing on either side: no rows, no bar.
    const VNTCompareLevel empty = VNTCompareLevel::build(nullptr, nullptr);
    EXPECT_TRUE(empty.rows().empty());
    EXPECT_EQ(empty.largestChange(), 0u);
}

} // namespace
