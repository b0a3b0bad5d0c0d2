// The size-to-text rule at its unit boundaries, for the largest counts, and
// with the marker texts of its users.
#include "scan/VNTSizeText.h"

#include "tests/support/std/LargeSizeCases.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using vantory::test::kLargeSizeCases;
using vantory::test::LargeSizeCase;

struct Case {
    const char* name;
    // Keeps the kind of number along with its value, so the same bits can be tried as signed,
    // unsigned or double.
    VNTNumber number;
    const char* expected;
};

// The boundaries of every unit, the markers and the float-rounded total.
const Case kCases[] = {
    {"zero", VNTNumber::fromUnsigned(0), "0.00 KB"},
    {"half-KB", VNTNumber::fromUnsigned(500), "0.50 KB"},
    {"999", VNTNumber::fromUnsigned(999), "1.00 KB"},
    {"just-under-MB", VNTNumber::fromUnsigned(999999), "1000.00 KB"},
    {"MB", VNTNumber::fromUnsigned(1000000), "1.00 MB"},
    {"just-under-GB", VNTNumber::fromUnsigned(999999999), "1000.00 MB"},
    {"GB", VNTNumber::fromUnsigned(1000000000), "1.00 GB"},
    {"TB", VNTNumber::fromUnsigned(1000000000000), "1.00 TB"},
    {"PB-stays-TB", VNTNumber::fromUnsigned(2500000000000000), "2500.00 TB"},
    {"minus-one", VNTNumber::fromSigned(-1), "--"},
    {"low-32-bits-all-ones-is-a-size", VNTNumber::fromUnsigned(4294967295u), "4.29 GB"},
    {"minus-two-without-its-text", VNTNumber::fromSigned(-2), "-0.00 KB"},
    {"double", VNTNumber::fromDouble(1500.0), "1.50 KB"},
    {"float-rounded-total", VNTNumber::fromDouble(static_cast<double>(999999999.0f)), "1.00 GB"},
};

TEST(VNTSizeText, EngineRule)
{
    // The unit is chosen from the value before rounding, in steps of 1000 from KB: 999999 is below
    // a million, so it becomes 999.999 and prints as "1000.00 KB". TB is the largest unit, hence
    // "2500.00 TB". The float 999999999.0f is stored as 1000000000, which is why it reads "1.00
    // GB".
    for (const Case& c : kCases)
        EXPECT_EQ(VNTSizeText(c.number, kVNTRowSizeMarkers), c.expected) << c.name;
}

// Every count up to 2^64 - 1 reads in units, whichever kind of number holds
// it and whichever marker texts the caller gives.
TEST(VNTSizeText, LargeCountsAreNeverMarkers)
{
    for (const LargeSizeCase& c : kLargeSizeCases) {
        SCOPED_TRACE(c.name);
        for (const VNTSizeMarkerTexts& markers : {kVNTRowSizeMarkers, kVNTLabelSizeMarkers}) {
            EXPECT_EQ(VNTSizeText(VNTNumber::fromUnsigned(c.bytes), markers), c.text);
            // Converting to double may round, for example 2^64 - 1 becomes 2^64, but both print as
            // 18446744.07 TB with two decimals.
            EXPECT_EQ(VNTSizeText(VNTNumber::fromDouble(static_cast<double>(c.bytes)), markers), c.text);
            // A larger count can't be held as int64_t: 2^64 - 1 would turn into -1, which really
            // is a marker.
            if (c.bytes <= uint64_t(std::numeric_limits<int64_t>::max())) {
                EXPECT_EQ(VNTSizeText(VNTNumber::fromSigned(int64_t(c.bytes)), markers), c.text);
            }
            // The float a level total is held in reads in units too.
            const std::string fromFloat =
                VNTSizeText(VNTNumber::fromDouble(static_cast<double>(static_cast<float>(c.bytes))), markers);
            // A float keeps only 24 significant bits, so the digits may differ from the expected
            // text. A leading digit is enough to rule out "--", "Canceled" and a minus sign, and
            // the emptiness test must come first because front() needs a character.
            EXPECT_TRUE(!fromFloat.empty() && fromFloat.front() >= '0' && fromFloat.front() <= '9') << fromFloat;
        }
    }
}

TEST(VNTSizeText, MarkersAreTheSignedValuesThemselves)
{
    struct MarkerCase {
        const char* name;
        VNTNumber number;
        const char* rowText;
        const char* labelText;
    };
    // Only the exact values -1 and -2 count as markers. Unsigned 2^64 - 1 shares its bits with -1,
    // signed -1 - 2^32 equals -1 in its low 32 bits, and -1.5 would become -1 if truncated, yet
    // all three print as sizes. The row texts have no entry for -2, so it is formatted as -0.002
    // KB, giving "-0.00 KB".
    const MarkerCase cases[] = {
        {"signed -1", VNTNumber::fromSigned(-1), "--", ""},
        {"double -1", VNTNumber::fromDouble(-1.0), "--", ""},
        {"signed -2", VNTNumber::fromSigned(-2), "-0.00 KB", "Canceled"},
        {"double -2", VNTNumber::fromDouble(-2.0), "-0.00 KB", "Canceled"},
        {"unsigned 2^64 - 1 is no -1", VNTNumber::fromUnsigned(~uint64_t(0)), "18446744.07 TB", "18446744.07 TB"},
        {"unsigned 2^64 - 2 is no -2", VNTNumber::fromUnsigned(~uint64_t(1)), "18446744.07 TB", "18446744.07 TB"},
        {"signed -1 - 2^32 is no -1", VNTNumber::fromSigned(-4294967297ll), "-4294967.30 KB", "-4294967.30 KB"},
        {"double -1.5 is no marker", VNTNumber::fromDouble(-1.5), "-0.00 KB", "-0.00 KB"},
        {"double 2^32 - 2", VNTNumber::fromDouble(4294967294.0), "4.29 GB", "4.29 GB"},
        {"2 GB", VNTNumber::fromDouble(2000000000.0), "2.00 GB", "2.00 GB"},
    };
    for (const MarkerCase& c : cases) {
        EXPECT_EQ(VNTSizeText(c.number, kVNTRowSizeMarkers), c.rowText) << c.name;
        EXPECT_EQ(VNTSizeText(c.number, kVNTLabelSizeMarkers), c.labelText) << c.name;
    }
}

} // namespace
