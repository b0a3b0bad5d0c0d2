// Drive rows: size texts, file-system kinds, the used fraction, key lookups and sorting.
#include "drives/TALVENDriveObject.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Checks drive rows through their public calls: texts built from byte counts, kind numbers chosen
// from file-system names, the used fraction, values looked up by key, and row order after sorting.
// The helper derives the used size as total minus free, so a test that needs those three numbers
// to disagree calls the constructor itself. The keys that valueForKey answers, such as "SizeUsed"
// and "Disk", are also what sortRows takes as its column. Each test makes its own rows and shares
// no state with the others.
TALVENDriveObject drive(const std::string& name, double total, double free)
{
    return TALVENDriveObject(name, "/Volumes/" + name, VNTNumber::fromDouble(total), VNTNumber::fromDouble(free),
                             VNTNumber::fromDouble(total - free), false, false, "hfs");
}

TEST(TALVENDriveObject, BuildStringExamples)
{
    // Units step by 1000 and start at KB, so 999 bytes is 0.999 KB and rounds to 1.00 KB. The unit
    // is picked before rounding: 999999 bytes is 999.999 KB and reads 1000.00 KB, not 1.00 MB.
    const std::pair<VNTNumber, const char*> cases[] = {
        {VNTNumber::fromSigned(-1), "--"},
        {VNTNumber::fromUnsigned(4294967295u), "4.29 GB"},
        {VNTNumber::fromUnsigned(0), "0.00 KB"},
        {VNTNumber::fromUnsigned(999), "1.00 KB"},
        {VNTNumber::fromUnsigned(999999), "1000.00 KB"},
        {VNTNumber::fromUnsigned(1000000), "1.00 MB"},
        {VNTNumber::fromUnsigned(250790436864), "250.79 GB"},
        {VNTNumber::fromDouble(1500000000000.0), "1.50 TB"},
    };
    for (const auto& [number, expected] : cases)
        EXPECT_EQ(TALVENDiskObject::buildString(number), expected) << expected;
}

TEST(TALVENDriveObject, InitialisersSetFlagsKindAndTexts)
{
    // The constructor without flags or a file-system name must leave both flags false and the kind
    // at 0, the same number "hfs" gives.
    const TALVENDriveObject plain("Data", "/Volumes/Data", VNTNumber::fromUnsigned(2000000000),
                                  VNTNumber::fromUnsigned(500000000), VNTNumber::fromUnsigned(1500000000));
    EXPECT_FALSE(plain.isRemoveable());
    EXPECT_FALSE(plain.isUnmountable());
    EXPECT_EQ(plain.diskType(), 0);
    EXPECT_EQ(plain.diskTotalAsString(), "2.00 GB");
    EXPECT_EQ(plain.diskFreeAsString(), "500.00 MB");
    EXPECT_EQ(plain.diskUsedAsString(), "1.50 GB");

    // The two flags differ here so that swapping them in the constructor would show.
    TALVENDriveObject usb("USB", "/Volumes/USB", VNTNumber::fromUnsigned(1000), VNTNumber::fromUnsigned(0),
                          VNTNumber::fromUnsigned(1000), true, false, "msdos");
    EXPECT_TRUE(usb.isRemoveable());
    EXPECT_FALSE(usb.isUnmountable());
    EXPECT_EQ(usb.diskType(), TALVENDriveObject::kDiskTypeMSDOS);
    EXPECT_EQ(usb.diskFullPath(), "/Volumes/USB");

    // The texts belong to the values given at creation.
    usb.setDiskTotal(VNTNumber::fromUnsigned(5000000));
    // A text rebuilt from the new total would read 5.00 MB.
    EXPECT_EQ(usb.diskTotalAsString(), "1.00 KB");
}

TEST(TALVENDriveObject, DiskTypeFromName)
{
    // Names match exactly, case included; everything else, an empty or absent name too, falls to
    // 3.
    const std::pair<std::optional<std::string_view>, int32_t> cases[] = {
        {"hfs", 0}, {"afpfs", 1}, {"msdos", 2}, {"HFS", 3}, {"MSDOS", 3},
        {"Afpfs", 3}, {"ext4", 3}, {"", 3}, {std::nullopt, 3},
    };
    // The message tests the optional first, since dereferencing it without a value is undefined.
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(TALVENDriveObject::diskTypeForName(name), kind) << (name ? std::string(*name) : "none");
}

TEST(TALVENDriveObject, UsedFractionIsUsedOutOfUsedAndFree)
{
    EXPECT_DOUBLE_EQ(drive("a", 1000, 1000).sizeAsPercent().doubleValue(), 0.0);
    EXPECT_DOUBLE_EQ(drive("a", 1000, 0).sizeAsPercent().doubleValue(), 1.0);
    // 0 / 0 gives NaN, which equals nothing, itself included, so an equality check could not pass.
    EXPECT_TRUE(std::isnan(drive("a", 0, 0).sizeAsPercent().doubleValue()));

    // Blocks kept for root are neither used nor free: 1000 in all, 50 kept,
    // 150 used, 800 free is 150 / 950, not (1000 - 800) / 1000. The total
    // plays no part.
    TALVENDriveObject reserved("b", "/media/b", VNTNumber::fromUnsigned(1000), VNTNumber::fromUnsigned(800),
                               VNTNumber::fromUnsigned(150));
    EXPECT_DOUBLE_EQ(reserved.sizeAsPercent().doubleValue(), 150.0 / 950.0);
    // This key yields the fraction, not the used bytes.
    EXPECT_EQ(reserved.valueForKey("SizeUsed"), TALVENRowValue(VNTNumber::fromDouble(150.0 / 950.0)));
}

TEST(TALVENDriveObject, ValueForKey)
{
    TALVENDriveObject d("Mac", "/Volumes/Mac", VNTNumber::fromUnsigned(4000), VNTNumber::fromUnsigned(1000),
                        VNTNumber::fromUnsigned(3000), false, true, "afpfs");
    EXPECT_EQ(d.valueForKey("Disk"), TALVENRowValue(std::string("Mac")));
    EXPECT_EQ(d.valueForKey("FullPath"), TALVENRowValue(std::string("/Volumes/Mac")));
    EXPECT_EQ(d.valueForKey("SizeTotalAsString"), TALVENRowValue(std::string("4.00 KB")));
    EXPECT_EQ(d.valueForKey("SizeFreeAsString"), TALVENRowValue(std::string("1.00 KB")));
    EXPECT_EQ(d.valueForKey("SizeTotal"), TALVENRowValue(VNTNumber::fromUnsigned(4000)));
    EXPECT_EQ(d.valueForKey("SizeFree"), TALVENRowValue(VNTNumber::fromUnsigned(1000)));
    EXPECT_EQ(d.valueForKey("SizeUsed"), TALVENRowValue(VNTNumber::fromDouble(0.75)));
    EXPECT_EQ(d.valueForKey("DiskType"), TALVENRowValue(VNTNumber::fromSigned(1)));
    // Lookup is case-sensitive, and an unknown key gives an empty value.
    for (const char* key : {"diskName", "disk", "SizeUsedAsString", ""})
        EXPECT_FALSE(d.valueForKey(key).has_value()) << key;

    // Writing through a key must leave the row unchanged.
    d.setValueForKey(std::string("Other"), "Disk");
    EXPECT_EQ(d.diskName(), "Mac");
}

TEST(TALVENDriveObject, SortsByFullnessWithUnreadableVolumesLast)
{
    // Volumes of 0 bytes have a fraction that is not a number; the sort must
    // still be a total order (a bare partial order here is undefined
    // behaviour in std::sort and can run off the end of the list).
    std::vector<TALVENDriveObject> rows;
    // Every third row, from nan0 to nan39, has no size; the others have fractions from 0.01 to
    // 0.38, added in ascending order, so the descending sort must move them.
    for (int i = 0; i < 40; ++i)
        rows.push_back(i % 3 == 0 ? drive("nan" + std::to_string(i), 0, 0)
                                  : drive("d" + std::to_string(i), 1000, 1000 - 10 * i));
    TALVENDiskObject::sortRows(rows, "SizeUsed", false);

    bool seenNaN = false;
    // Starting at infinity lets the first fraction pass the comparison.
    double previous = std::numeric_limits<double>::infinity();
    for (const auto& r : rows) {
        const double f = r.sizeAsPercent().doubleValue();
        if (std::isnan(f)) {
            seenNaN = true;
            continue;
        }
        EXPECT_FALSE(seenNaN) << r.diskName() << " after a volume without a size";
        EXPECT_LE(f, previous);
        previous = f;
    }
    EXPECT_TRUE(seenNaN);
    // Rows without a size tie, and the last one added stays last; ordered by name, nan9 would end
    // the list.
    EXPECT_EQ(rows.back().diskName(), "nan39");
}

TEST(TALVENDriveObject, SortsByNameCaseSensitively)
{
    std::vector<TALVENDriveObject> rows{drive("backup", 1, 0), drive("Macintosh HD", 1, 0), drive("Backup", 1, 0),
                                        drive("alpha", 1, 0)};
    TALVENDiskObject::sortRows(rows, "Disk", true);
    std::vector<std::string> order;
    for (const auto& r : rows)
        order.push_back(r.diskName());
    // Capitals come before small letters, as in byte order: B is 66, M is 77, a is 97.
    EXPECT_EQ(order, (std::vector<std::string>{"Backup", "Macintosh HD", "alpha", "backup"}));
}

} // namespace
