// Byte counts that a 32-bit reading of a size would take for a marker (-1 or
// -2 in their low 32 bits) or that lie beyond the double's exact integers,
// with the text the size rule gives them. Shared by the tests of every place
// that turns a size into text.
#pragma once

#include <cstdint>

namespace vantory::test {

struct LargeSizeCase {
    const char* name;
    uint64_t bytes;
    const char* text;
};

inline constexpr LargeSizeCase kLargeSizeCases[] = {
    {"2^32 - 2, low bits -2", 4294967294ull, "4.29 GB"},
    {"2^32 - 1, low bits -1 (largest FAT32 file)", 4294967295ull, "4.29 GB"},
    {"2^32", 4294967296ull, "4.29 GB"},
    {"2^33 - 2, low bits -2", 8589934590ull, "8.59 GB"},
    {"2^33 - 1, low bits -1", 8589934591ull, "8.59 GB"},
    {"3 * 2^32 - 1, low bits -1", 12884901887ull, "12.88 GB"},
    {"2^40 - 1, low bits -1", 1099511627775ull, "1.10 TB"},
    {"2^52 - 1, low bits -1", 4503599627370495ull, "4503.60 TB"},
    {"2^53 + 1, not exact as a double", 9007199254740993ull, "9007.20 TB"},
    {"2^63 - 1, low bits -1", 9223372036854775807ull, "9223372.04 TB"},
    {"2^64 - 2, -2 as a signed 64-bit value", 18446744073709551614ull, "18446744.07 TB"},
    {"2^64 - 1, -1 as a signed 64-bit value", 18446744073709551615ull, "18446744.07 TB"},
};

} // namespace vantory::test
