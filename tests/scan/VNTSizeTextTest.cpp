// The size-to-text rule at its unit boundaries and sentinels.
#include "scan/VNTSizeText.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    VNTNumber number;
    const char* expected;
};

// The boundaries of every unit, both sentinels and the low-32-bit reading.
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
    {"low-32-bits-all-ones", VNTNumber::fromUnsigned(4294967295u), "--"},
    {"minus-two-without-its-text", VNTNumber::fromSigned(-2), "-0.00 KB"},
    {"double", VNTNumber::fromDouble(1500.0), "1.50 KB"},
    {"float-rounded-total", VNTNumber::fromDouble(static_cast<double>(999999999.0f)), "1.00 GB"},
};

TEST(VNTSizeText, EngineRule)
{
    for (const Case& c : kCases)
        EXPECT_EQ(VNTSizeText(c.number, "--"), c.expected) << c.name;
}

TEST(VNTSizeText, ViewSentinels)
{
    EXPECT_EQ(VNTSizeText(VNTNumber::fromDouble(-1.0), "", "Canceled"), "");
    EXPECT_EQ(VNTSizeText(VNTNumber::fromDouble(-2.0), "", "Canceled"), "Canceled");
    EXPECT_EQ(VNTSizeText(VNTNumber::fromDouble(2000000000.0), "", "Canceled"), "2.00 GB");
}

} // namespace
