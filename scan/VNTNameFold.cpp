// Small-letter folding of names, byte-length preserving.
#include "scan/VNTNameFold.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// The small form of a code point between U+0080 and U+07FF, or the point itself.
char32_t foldTwoByte(char32_t c)
{
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20; // Latin-1: À..Þ
    if (c >= 0x100 && c <= 0x137)
        return c | 1; // Latin Extended-A pairs, capital even
    if (c >= 0x139 && c <= 0x148)
        return (c & 1) ? c + 1 : c; // capital odd
    if (c >= 0x14A && c <= 0x177)
        return c | 1;
    if (c >= 0x179 && c <= 0x17E)
        return (c & 1) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
        return c + 0x20; // Greek capitals
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20; // Cyrillic А..Я
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50; // Cyrillic Ѐ..Џ
    return c;
}

constexpr std::array<unsigned char, 256> makeAsciiTable()
{
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[std::size_t(i)] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + 32 : i);
    return table;
}

constexpr std::array<unsigned char, 256> kAscii = makeAsciiTable();

} // namespace

namespace VNTNameFold {

void fold(std::string_view text, char* out)
{
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time: a capital letter is a byte of at
        // least 'A' and at most 'Z', found by two additions that carry into
        // the byte's top bit (no byte carries into the next, all are below 0x80).
        if (i + 8 <= n) {
            uint64_t word;
            std::memcpy(&word, in + i, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                const uint64_t atLeastA = word + 0x3f3f3f3f3f3f3f3full;
                const uint64_t pastZ = word + 0x2525252525252525ull;
                const uint64_t capitals = (atLeastA & ~pastZ) & 0x8080808080808080ull;
                word |= capitals >> 2;
                std::memcpy(out + i, &word, sizeof word);
                i += 8;
                continue;
            }
        }
        const unsigned char b = in[i];
        if (b < 0x80) {
            out[i] = static_cast<char>(kAscii[b]);
            ++i;
            continue;
        }
        // A valid two-byte sequence: lead C2..DF, one continuation byte.
        if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (in[i + 1] & 0xC0) == 0x80) {
            const char32_t c = (char32_t(b & 0x1F) << 6) | char32_t(in[i + 1] & 0x3F);
            const char32_t f = foldTwoByte(c);
            out[i] = static_cast<char>(0xC0 | (f >> 6));
            out[i + 1] = static_cast<char>(0x80 | (f & 0x3F));
            i += 2;
            continue;
        }
        out[i] = static_cast<char>(b);
        ++i;
    }
}

std::string folded(std::string_view text)
{
    std::string out(text.size(), '\0');
    fold(text, out.data());
    return out;
}

} // namespace VNTNameFold
