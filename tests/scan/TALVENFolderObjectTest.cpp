// Folder rows: the size text made once, the unguarded share, exact keys and the two sort orders.
#include "folders/TALVENFolderObject.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Checks folder rows from creation to sorting: the size text is fixed when a row is made, while
// the number behind it can still change. Lookups by key expose both forms, and the sorts use those
// key strings to pick what they compare. Sorting reorders the caller's vector in place, so the
// tests read the names back afterwards, through this helper where the rows are held by value.
std::vector<std::string> names(const std::vector<TALVENFolderObject>& rows)
{
    std::vector<std::string> out;
    for (const auto& row : rows)
        out.push_back(row.folderName());
    return out;
}

// The name doubles as the path, and the size defaults to 0 for tests where only the name matters.
TALVENFolderObject row(const std::string& name, uint64_t size = 0)
{
    return TALVENFolderObject(name, name, VNTNumber::fromUnsigned(size), false);
}

TEST(TALVENFolderObject, MakesItsSizeTextOnce)
{
    TALVENFolderObject folder("Music", "Music", VNTNumber::fromUnsigned(2500000), true);
    EXPECT_EQ(folder.folderName(), "Music");
    EXPECT_EQ(folder.folderFullPath(), "Music");
    EXPECT_TRUE(folder.folderIsDirectory());
    EXPECT_EQ(folder.folderSizeAsString(), "2.50 MB");

    // Only the number changes here; a caller that needs a matching text has to make a new row.
    folder.setFolderSizeAsNumber(VNTNumber::fromUnsigned(7));
    EXPECT_EQ(folder.folderSizeAsString(), "2.50 MB");

    EXPECT_EQ(TALVENFolderObject("x", "x", VNTNumber::fromSigned(-1), false).folderSizeAsString(), "--");
    EXPECT_EQ(TALVENFolderObject("x", "x", VNTNumber::fromUnsigned(4294967295u), false).folderSizeAsString(), "4.29 GB");
}

TEST(TALVENFolderObject, SizeAsPercentIsAFractionAndUnguarded)
{
    // Despite the name, the result is a share from 0 to 1 for sizes within the total: 250 of 1000
    // gives 0.25, not 25.
    EXPECT_DOUBLE_EQ(row("a", 250).sizeAsPercent(1000).doubleValue(), 0.25);
    EXPECT_DOUBLE_EQ(row("a", 1000).sizeAsPercent(1000).doubleValue(), 1.0);
    EXPECT_TRUE(std::isnan(row("a", 0).sizeAsPercent(0).doubleValue()));
    // A zero total is divided by as it stands, so 5 / 0 is infinite and callers must be ready for
    // it.
    EXPECT_TRUE(std::isinf(row("a", 5).sizeAsPercent(0).doubleValue()));
}

TEST(TALVENFolderObject, ValueForKeyMatchesExactKeysOnly)
{
    const TALVENFolderObject folder("Docs", "Docs", VNTNumber::fromUnsigned(1500), true);
    EXPECT_EQ(folder.valueForKey("Folder"), TALVENRowValue(std::string("Docs")));
    EXPECT_EQ(folder.valueForKey("Size"), TALVENRowValue(std::string("1.50 KB")));
    // "Size" gives the text, while these two keys both give the number of bytes.
    EXPECT_EQ(folder.valueForKey("SizeNumber"), TALVENRowValue(VNTNumber::fromUnsigned(1500)));
    EXPECT_EQ(folder.valueForKey("SizeLevel"), TALVENRowValue(VNTNumber::fromUnsigned(1500)));
    for (const char* key : {"folder", "Name", "sizelevel", "", "Folder "})
        EXPECT_FALSE(folder.valueForKey(key).has_value()) << key;
}

TEST(TALVENFolderObject, SetValueForKeyChangesNothing)
{
    TALVENFolderObject folder("Docs", "Docs", VNTNumber::fromUnsigned(1500), true);
    // Both values have the type their key returns, so a type mismatch cannot be why nothing
    // changes.
    folder.setValueForKey(std::string("Other"), "Folder");
    folder.setValueForKey(VNTNumber::fromUnsigned(1), "SizeLevel");
    EXPECT_EQ(folder.folderName(), "Docs");
    EXPECT_EQ(folder.folderSizeAsNumber(), VNTNumber::fromUnsigned(1500));
}

TEST(TALVENFolderObject, SortsByFolderInPlainByteOrder)
{
    struct Case {
        const char* name;
        std::vector<std::string> input;
        std::vector<std::string> expected;
    };
    // Inputs start out of order. In the UTF-8 case, comparing UTF-16 units instead would put
    // U+1F600 before U+FFFD, because its first unit is D83D.
    const Case cases[] = {
        {"upper-case-first", {"b", "B", "a"}, {"B", "a", "b"}},
        {"prefix-first", {"ab", "a", "abc"}, {"a", "ab", "abc"}},
        // Code-point order: U+00E9 (C3 A9) after z, U+1F600 (F0 9F 98 80) after U+FFFD (EF BF BD).
        {"utf8-code-points", {"\xF0\x9F\x98\x80", "\xEF\xBF\xBD", "\xC3\xA9", "z"},
         {"z", "\xC3\xA9", "\xEF\xBF\xBD", "\xF0\x9F\x98\x80"}},
        // A byte that is not UTF-8 sorts by its unsigned value, not as a negative char.
        {"not-utf8", {"\xFF", "\x80x", "A"}, {"A", "\x80x", "\xFF"}},
    };
    for (const Case& c : cases) {
        std::vector<TALVENFolderObject> rows;
        for (const auto& n : c.input)
            rows.push_back(row(n));
        TALVENDiskObject::sortRows(rows, "Folder", true);
        EXPECT_EQ(names(rows), c.expected) << c.name;
    }
}

TEST(TALVENFolderObject, SortsBySizeLevelLargestFirstKeepingTies)
{
    std::vector<std::shared_ptr<TALVENFolderObject>> rows;
    // The two largest sizes, 2^40 and 2^32, have all low 32 bits clear, so a comparison cut to 32
    // bits would tie them with "zero".
    const std::pair<const char*, uint64_t> input[] = {
        {"small", 10}, {"tie1", 500}, {"huge", 1ull << 40}, {"tie2", 500}, {"beyond32", 4294967296ull}, {"zero", 0}};
    for (const auto& [n, size] : input)
        rows.push_back(std::make_shared<TALVENFolderObject>(n, n, VNTNumber::fromUnsigned(size), false));
    TALVENDiskObject::sortRows(rows, "SizeLevel", false);

    std::vector<std::string> order;
    for (const auto& r : rows)
        order.push_back(r->folderName());
    // "tie1" stays ahead of "tie2" in a falling sort too; reversing a rising stable sort would
    // swap them.
    EXPECT_EQ(order, (std::vector<std::string>{"huge", "beyond32", "tie1", "tie2", "small", "zero"}));
}

} // namespace
