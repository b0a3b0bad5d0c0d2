// Which children of a level get a row, the level's total, the orders and the
// drilling paths.

#include "folders/TALVENScanRows.h"
#include "scan/VNTSizeText.h"
#include "tests/support/std/TemporaryFolder.h"
#include "tests/support/std/ThreadlessChild.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// Keeps the order of the rows, so comparing the names checks the sorting as well as the choice of
// rows.
std::vector<std::string> namesOf(const TALVENFolderRows& rows)
{
    std::vector<std::string> names;
    for (const auto& row : rows)
        names.push_back(row->folderName());
    return names;
}

// Name and path are separate arguments so that rows with equal names can still be told apart by
// their paths.
void addRow(TALVENFolderRows& rows, const std::string& name, const std::string& path, VNTNumber size, bool isFolder)
{
    rows.push_back(std::make_unique<TALVENFolderObject>(name, path, size, isFolder));
}

// The list owns its rows through unique_ptr and cannot be copied as it is, so each row object is
// copied into a new list.
TALVENFolderRows copyOf(const TALVENFolderRows& rows)
{
    TALVENFolderRows copy;
    for (const auto& row : rows)
        copy.push_back(std::make_unique<TALVENFolderObject>(*row));
    return copy;
}

// A size must be strictly above its threshold, and a threshold of 0 hides that whole group, even
// at the largest possible size. Plain folders and the folder named exactly .Trash ignore both
// thresholds. A leading dot picks the hidden threshold, also for files: ".profile" with 2000 bytes
// passes 1000 although the large threshold is 1000000000.
TEST(TALVENScanRows, childGetsRowFollowsTheThresholds)
{
    constexpr uint64_t kHuge = std::numeric_limits<uint64_t>::max();
    struct Case {
        const char* name;
        const char* child;
        bool isFolder;
        uint64_t size;
        uint64_t hidden;
        uint64_t large;
        bool expected;
    } cases[] = {
        {"plain folder, empty", "Music", true, 0, 1000, 1000, true},
        {"plain folder, both thresholds 0", "Music", true, 5, 0, 0, true},
        {"hidden folder at the threshold", ".cache", true, 1000, 1000, 1, false},
        {"hidden folder one byte above", ".cache", true, 1001, 1000, 1, true},
        {"hidden folder, threshold 0", ".cache", true, kHuge, 0, 1, false},
        {".Trash, threshold 0, empty", ".Trash", true, 0, 0, 0, true},
        {".Trash is matched exactly", ".Trashes", true, 5, 0, 1, false},
        {"file at the large threshold", "movie.mkv", false, 1000000, 1000, 1000000, false},
        {"file one byte above", "movie.mkv", false, 1000001, 1000, 1000000, true},
        {"file, large threshold 0", "movie.mkv", false, kHuge, 1, 0, false},
        {"hidden file uses the hidden threshold", ".profile", false, 2000, 1000, 1000000000, true},
        {"hidden file below it", ".profile", false, 999, 1000, 1, false},
        {"hidden file, hidden threshold 0", ".profile", false, kHuge, 0, 1, false},
        {"a file named .Trash is only a hidden file", ".Trash", false, 5, 0, 1, false},
        {"sizes compare unsigned", "big", false, (uint64_t{1} << 63) + 1, 1, uint64_t{1} << 63, true},
        {"threshold 4 hides 1-byte files", "tiny", false, 1, 1, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TALVENScanRows::childGetsRow(c.child, c.isFolder, c.size, c.hidden, c.large), c.expected)
            << c.name;
}

TEST(TALVENScanRows, populateCountsEveryChildAndSortsLargestFirst)
{
    auto root = VNTFileContainer::make("/data", 0);
    root->appendItem("small.txt", 10);
    VNTFileContainer* photos = root->appendContainer("Photos", 0);
    photos->appendItem("a.jpg", 3000);
    photos->appendItem("b.jpg", 2000);
    root->appendItem(".hidden", 500);          // hidden file, below the hidden threshold
    VNTFileContainer* cache = root->appendContainer(".cache", 0);
    cache->appendItem("blob", 700);            // hidden folder, below the hidden threshold
    root->appendContainer(".Trash", 0);        // always shown
    root->appendItem("tiny", 1);               // below the large-file threshold
    // The length is given as 9 bytes. The name has to come through as the same bytes, so a
    // conversion to text and back on the way would show up in the comparisons below.
    const std::string odd("caf\xe9\xff.bin", 9);  // not UTF-8
    root->appendItem(odd, 4000);

    // The hidden threshold comes first (1000), then the one for large files (1). So small.txt
    // passes with 10 bytes, and "tiny" with exactly 1 byte does not.
    const TALVENScanRows::Level level = TALVENScanRows::populate(*root, 1000, 1);
    // Children without a row still count: 500 for .hidden, 700 for .cache and 1 for tiny are in
    // the total of 10211.
    EXPECT_EQ(level.exactTotal, 10u + 5000u + 500u + 700u + 0u + 1u + 4000u);
    EXPECT_FLOAT_EQ(level.total, 10211.0f);
    // Sizes 5000, 4000, 10 and 0, largest first.
    EXPECT_EQ(namesOf(level.rows), (std::vector<std::string>{"Photos", odd, "small.txt", ".Trash"}));

    const TALVENFolderObject& folder = *level.rows[0];
    EXPECT_TRUE(folder.folderIsDirectory());
    EXPECT_EQ(folder.folderSizeAsNumber().unsignedLongLongValue(), 5000u);
    EXPECT_EQ(folder.folderSizeAsString(), "5.00 KB");
    // A row of this level has just the child's name as its path, without the root's "/data".
    EXPECT_EQ(folder.folderFullPath(), "Photos");
    EXPECT_EQ(level.rows[1]->folderFullPath(), odd);
    EXPECT_FALSE(level.rows[1]->folderIsDirectory());
}

// A level big enough to be built in slices gives what one pass over the
// children gives: the same rows, order and total, and the same count of the
// entries left out.
TEST(TALVENScanRows, aLargeLevelBuiltInSlicesMatchesOnePass)
{
    auto root = VNTFileContainer::make("/big", 0);
    for (uint64_t i = 0; i < 70001; ++i) {
        // Multiplying by 7919 modulo 70001 shuffles the numbers without repeating one, as the two
        // share no factor. Every 13th entry gets a dot and is hidden.
        const std::string name = (i % 13 == 0 ? "." : "") + std::to_string((i * 7919) % 70001);
        if (i % 101 == 0)
            root->appendContainer(name, 0)->appendItem("inside", i);
        else
            root->appendItem(name, (i * 104729) % 3000);
    }
    const TALVENScanRows::Level level = TALVENScanRows::populate(*root, 1000, 1);

    TALVENFolderRows expected;
    uint64_t total = 0;
    TALVENScanRows::LeftOut leftOut;
    // The reference result: one plain pass that uses childGetsRow for each child and counts what
    // is refused, hidden entries apart from small files.
    for (const VNTFileItem* child : root->subitems()) {
        const VNTFileContainer* folder = child->asContainer();
        const uint64_t size = folder ? folder->valueOfSubitems() : child->itemSize();
        total += size;
        if (TALVENScanRows::childGetsRow(child->itemName(), folder != nullptr, size, 1000, 1)) {
            addRow(expected, std::string(child->itemName()), std::string(child->itemName()),
                   VNTNumber::fromUnsigned(size), folder != nullptr);
        } else if (child->itemName().front() == '.') {
            ++leftOut.hiddenItems;
            leftOut.hiddenBytes += size;
        } else {
            ++leftOut.smallFiles;
            leftOut.smallFileBytes += size;
        }
    }
    TALVENDiskObject::sortRows(expected, "SizeLevel", false);
    EXPECT_EQ(level.exactTotal, total);
    EXPECT_EQ(namesOf(level.rows), namesOf(expected));
    // Makes sure both groups occur, or the four comparisons below could pass as 0 equals 0.
    ASSERT_GT(leftOut.hiddenItems, 0u);
    ASSERT_GT(leftOut.smallFiles, 0u);
    EXPECT_EQ(level.leftOut.hiddenItems, leftOut.hiddenItems);
    EXPECT_EQ(level.leftOut.hiddenBytes, leftOut.hiddenBytes);
    EXPECT_EQ(level.leftOut.smallFiles, leftOut.smallFiles);
    EXPECT_EQ(level.leftOut.smallFileBytes, leftOut.smallFileBytes);
}

// In a child process as an unprivileged user whose process limit is already
// reached (the limit does not hold for root): no slice thread can be made,
// and the level is built on the calling thread instead of ending the process.
TEST(TALVENScanRows, aLargeLevelIsBuiltWhenNoThreadCanBeMade)
{
    auto root = VNTFileContainer::make("/big", 0);
    for (uint64_t i = 0; i < 70001; ++i)
        root->appendItem(std::to_string(i), (i * 104729) % 3000);
    // The child process can return just a string, so a level is boiled down to its row count, its
    // exact total and every 997th name. The sampled names would change if the order did.
    const auto digest = [](const TALVENScanRows::Level& level) {
        std::string text = std::to_string(level.rows.size()) + " " + std::to_string(level.exactTotal);
        for (std::size_t i = 0; i < level.rows.size(); i += 997)
            text += " " + level.rows[i]->folderName();
        return text;
    };
    // Built here in the parent, outside the process limit, as the result the child has to match.
    const std::string expected = digest(TALVENScanRows::populate(*root, 1000, 1));

    vantory::test::TemporaryFolder reachable;
    ::chmod(reachable.path().c_str(), 0755);
    const vantory::test::UnprivilegedRun run = vantory::test::runWithoutAThread(
        reachable.path(), [&] { return digest(TALVENScanRows::populate(*root, 1000, 1)); });
    using Outcome = vantory::test::UnprivilegedRun::Outcome;
    if (run.outcome == Outcome::CannotReach)
        GTEST_SKIP() << "the unprivileged user cannot reach the temporary folder (" << reachable.path() << ")";
    ASSERT_NE(run.outcome, Outcome::Failed) << "building the rows ended the process";
    ASSERT_EQ(run.outcome, Outcome::Finished) << "could not become an unprivileged user with a process limit";
    EXPECT_EQ(run.result, expected);
}

TEST(TALVENScanRows, anEmptyLevelHasNoRowsAndNoTotal)
{
    auto root = VNTFileContainer::make("/empty", 0);
    const TALVENScanRows::Level level = TALVENScanRows::populate(*root, 1, 1);
    EXPECT_TRUE(level.rows.empty());
    EXPECT_EQ(level.exactTotal, 0u);
    EXPECT_EQ(level.total, 0.0f);
}

// The labels take the float total and the history takes the exact one, so
// the same level reads differently in the two places.
TEST(TALVENScanRows, theFloatTotalRoundsWhereTheExactTotalDoesNot)
{
    // A float near this size steps by 64, so 999999999 becomes 1000000000 and reads "1.00 GB". The
    // exact total stays just below, is still shown in MB, and rounds to "1000.00 MB".
    auto root = VNTFileContainer::make("/data", 0);
    root->appendItem("a", 999999999);
    const TALVENScanRows::Level level = TALVENScanRows::populate(*root, 0, 1);
    EXPECT_EQ(VNTSizeText(VNTNumber::fromDouble(level.total), ""), "1.00 GB");
    EXPECT_EQ(VNTSizeText(VNTNumber::fromDouble(static_cast<double>(level.exactTotal)), ""), "1000.00 MB");
}

TEST(TALVENScanRows, theTwoOrders)
{
    TALVENFolderRows rows;
    addRow(rows, "b", "b", VNTNumber::fromUnsigned(5), false);
    addRow(rows, "B", "B", VNTNumber::fromUnsigned(7), true);
    addRow(rows, "a", "a", VNTNumber::fromUnsigned(5), false);
    TALVENScanRows::sortByName(rows);
    // Names compare by byte value, so the capital B comes before the small a.
    EXPECT_EQ(namesOf(rows), (std::vector<std::string>{"B", "a", "b"}));
    TALVENScanRows::sortBySize(rows);
    // Equal sizes keep the order they had.
    EXPECT_EQ(namesOf(rows), (std::vector<std::string>{"B", "a", "b"}));
}

// The orders are those of the row model's general sort, ties and odd bytes
// included; a list holding other kinds of numbers takes the general path.
TEST(TALVENScanRows, theOrdersAgreeWithTheGeneralSort)
{
    // Includes bytes above 127, which would sort differently as signed characters, a control
    // character, and an empty text.
    const char* names[] = {"b", "B", "a", "\xff", "\xc3\xa9", "a", "Z", "", "ab", "\x01"};
    TALVENFolderRows rows;
    for (int i = 0; i < 200; ++i) {
        const std::string name = std::string(names[i % 10]) + std::to_string(i % 7);
        // 200 rows share 11 sizes, and names repeat too, so ties are plentiful. The path holds the
        // row's number and is unique, which makes the order within a tie visible.
        addRow(rows, name, std::to_string(i), VNTNumber::fromUnsigned(static_cast<uint64_t>((i * 37) % 11)), i % 2);
    }
    auto pathsOf = [](const TALVENFolderRows& list) {
        std::vector<std::string> paths;
        for (const auto& row : list)
            paths.push_back(row->folderFullPath());
        return paths;
    };
    for (bool byName : {true, false}) {
        // Both sorts start from the same order, since the place of equal rows depends on it.
        TALVENFolderRows ours = copyOf(rows);
        TALVENFolderRows general = copyOf(rows);
        if (byName) {
            TALVENScanRows::sortByName(ours);
            TALVENDiskObject::sortRows(general, "Folder", true);
        } else {
            TALVENScanRows::sortBySize(ours);
            TALVENDiskObject::sortRows(general, "SizeLevel", false);
        }
        EXPECT_EQ(pathsOf(ours), pathsOf(general)) << (byName ? "by name" : "by size");
    }

    // Unsigned, floating and signed numbers in one list must still compare by value: 2.5, then 2,
    // then -1.
    TALVENFolderRows mixed;
    addRow(mixed, "u", "u", VNTNumber::fromUnsigned(2), false);
    addRow(mixed, "d", "d", VNTNumber::fromDouble(2.5), false);
    addRow(mixed, "s", "s", VNTNumber::fromSigned(-1), false);
    TALVENScanRows::sortBySize(mixed);
    EXPECT_EQ(namesOf(mixed), (std::vector<std::string>{"d", "u", "s"}));
}

TEST(TALVENScanRows, childContainerNamedFindsOnlyAFolderOfExactlyThatName)
{
    auto root = VNTFileContainer::make("/data", 0);
    root->appendItem("notes", 1);
    VNTFileContainer* docs = root->appendContainer("Docs", 0);
    const std::string odd("\xff\xfe", 2);
    VNTFileContainer* oddFolder = root->appendContainer(odd, 0);
    // Compares pointers: the function returns the container inside the tree, not a copy. The name
    // must match byte for byte, including case, and a file such as "notes" gives null.
    EXPECT_EQ(TALVENScanRows::childContainerNamed(*root, "Docs"), docs);
    EXPECT_EQ(TALVENScanRows::childContainerNamed(*root, odd), oddFolder);
    EXPECT_EQ(TALVENScanRows::childContainerNamed(*root, "docs"), nullptr);
    EXPECT_EQ(TALVENScanRows::childContainerNamed(*root, "notes"), nullptr);
    EXPECT_EQ(TALVENScanRows::childContainerNamed(*root, ""), nullptr);
}

TEST(TALVENScanRows, drillingPaths)
{
    // Without a path the result is the bare name, as in the rows of a first level. After "/" no
    // second slash is added.
    struct Down {
        std::optional<std::string> path;
        const char* name;
        const char* expected;
    } downs[] = {
        {std::nullopt, "x", "x"},
        {"/", "x", "/x"},
        {"/Users/a", "x", "/Users/a/x"},
    };
    for (const Down& d : downs)
        EXPECT_EQ(TALVENScanRows::pathByAppending(d.path, d.name), d.expected) << d.path.value_or("(none)");

    // A trailing slash does not count as a component, so "/a/b/" goes up to "/a". Where no parent
    // is left, as for "x" or "/", the result is "/" and not an empty string.
    struct Up {
        const char* path;
        const char* expected;
    } ups[] = {
        {"/x", "/"},
        {"/Users/a/x", "/Users/a"},
        {"/", "/"},
        {"x", "/"},
        {"/a/b/", "/a"},
        {"//x", "/"},
    };
    for (const Up& u : ups)
        EXPECT_EQ(TALVENScanRows::pathByDeletingLastComponent(u.path), u.expected) << u.path;
}

} // namespace
