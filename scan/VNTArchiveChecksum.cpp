// Table-driven CRC-32C, eight bytes per step ("slicing by 8"): about 1.5 GB/s,
// so checking a large scan's archive costs a few tens of milliseconds.
#include "scan/VNTArchiveChecksum.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

using Tables = std::array<std::array<uint32_t, 256>, 8>;

// Builds the tables at compile time: t[0][i] is the effect of byte i on the remainder, and t[s][i]
// the effect of the same byte followed by s zero bytes.
constexpr Tables makeTables()
{
    Tables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0x82f63b78u : c >> 1;
        t[0][i] = c;
    }
    // Each step appends one zero byte to the entry before it, so t[0] must be complete first.
    for (uint32_t i = 0; i < 256; ++i)
        for (std::size_t s = 1; s < 8; ++s)
            t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xff];
    return t;
}

constexpr Tables kTables = makeTables();

} // namespace

void VNTArchiveChecksum::update(const void* data, std::size_t length)
{
    const auto* p = static_cast<const unsigned char*>(data);
    uint32_t c = state_;
    while (length >= 8) {
        uint32_t lo;
        uint32_t hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        if constexpr (std::endian::native == std::endian::big) {
            lo = __builtin_bswap32(lo);
            hi = __builtin_bswap32(hi);
        }
        lo ^= c;
        // The first of the eight bytes has seven after it and uses table 7; the last uses table 0.
        c = kTables[7][lo & 0xff] ^ kTables[6][(lo >> 8) & 0xff] ^ kTables[5][(lo >> 16) & 0xff] ^
            kTables[4][lo >> 24] ^ kTables[3][hi & 0xff] ^ kTables[2][(hi >> 8) & 0xff] ^
            kTables[1][(hi >> 16) & 0xff] ^ kTables[0][hi >> 24];
        p += 8;
        length -= 8;
    }
    while (length-- > 0)
        c = (c >> 8) ^ kTables[0][(c ^ *p++) & 0xff];
    // The state is stored uninverted, so further calls continue the sum; with no data at all,
    // value() gives 0.
    state_ = c;
}

uint32_t VNTArchiveChecksum::of(const void* data, std::size_t length)
{
    VNTArchiveChecksum sum;
    sum.update(data, length);
    return sum.value();
}
