// The scan tree's and the row models' size texts read the largest byte counts
// by the unit rule and keep "--" for the marker -1 alone.
#include "drives/TALVENDriveObject.h"
#include "folders/TALVENFolderObject.h"
#include "scan/VNTFileContainer.h"

#include "tests/support/std/LargeSizeCases.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vantory::test::kLargeSizeCases;
using vantory::test::LargeSizeCase;

TEST(VNTSizeTextUsers, LargeCountsReadInUnitsInTheTreeAndTheRows)
{
    for (const LargeSizeCase& c : kLargeSizeCases) {
        SCOPED_TRACE(c.name);
        const VNTNumber bytes = VNTNumber::fromUnsigned(c.bytes);
        const std::string text = c.text;
        EXPECT_EQ(VNTFileItem::buildString(bytes), text);
        EXPECT_EQ(TALVENDiskObject::buildString(bytes), text);

        // A file node's description and a folder's total.
        EXPECT_EQ(VNTFileItem::make("f", c.bytes)->description(), "ITEM f size:" + text);
        auto root = VNTFileContainer::make("root", 0);
        root->appendItem("f", c.bytes);
        EXPECT_EQ(root->description(), "ITEM root size:0, total: " + text + "\nsubitem: ITEM f size:" + text + "\n");

        // A folder row, and a drive row's three texts.
        EXPECT_EQ(TALVENFolderObject("f", "f", bytes, false).folderSizeAsString(), text);
        const TALVENDriveObject drive("D", "/Volumes/D", bytes, bytes, bytes, false, false, "hfs");
        EXPECT_EQ(drive.diskTotalAsString(), text);
        EXPECT_EQ(drive.diskFreeAsString(), text);
        EXPECT_EQ(drive.diskUsedAsString(), text);
    }
}

TEST(VNTSizeTextUsers, OnlyTheSignedMinusOneIsAMissingSize)
{
    struct Case {
        const char* name;
        VNTNumber number;
        const char* text;
    };
    const Case cases[] = {
        {"signed -1", VNTNumber::fromSigned(-1), "--"},
        {"double -1", VNTNumber::fromDouble(-1.0), "--"},
        {"-2 has no meaning in the rows", VNTNumber::fromSigned(-2), "-0.00 KB"},
        {"unsigned 2^64 - 1", VNTNumber::fromUnsigned(~uint64_t(0)), "18446744.07 TB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VNTFileItem::buildString(c.number), c.text);
        EXPECT_EQ(TALVENDiskObject::buildString(c.number), c.text);
        EXPECT_EQ(TALVENFolderObject("x", "x", c.number, false).folderSizeAsString(), c.text);
    }
}

} // namespace
