// The glob matcher: a linear scan that backtracks only to the last star.
#include "scan/VNTGlob.h"

#include <cstddef>

namespace {

// Bytes of the character that starts at text[i]: a whole valid UTF-8
// sequence, else the one byte.
std::size_t characterLength(std::string_view text, std::size_t i)
{
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    if (b >= 0xC2 && b <= 0xDF)
        length = 2;
    else if (b >= 0xE0 && b <= 0xEF)
        length = 3;
    else if (b >= 0xF0 && b <= 0xF4)
        length = 4;
    if (i + length > text.size())
        return 1;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 1;
    return length;
}

} // namespace

namespace VNTGlob {

bool hasWildcards(std::string_view pattern)
{
    return pattern.find_first_of("*?") != std::string_view::npos;
}

bool matches(std::string_view pattern, std::string_view text, Slashes slashes)
{
    const bool separate = slashes == Slashes::Separate;
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t starP = std::string_view::npos; // just past the last star
    std::size_t starT = 0;                      // where that star's run ends now
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starT = t;
            continue;
        }
        if (p < pattern.size() && pattern[p] == '?' && !(separate && text[t] == '/')) {
            ++p;
            t += characterLength(text, t);
            continue;
        }
        if (p < pattern.size() && pattern[p] != '?' && pattern[p] == text[t]) {
            ++p;
            ++t;
            continue;
        }
        // Let the last star take one more byte, unless it would cross a '/'.
        if (starP == std::string_view::npos || (separate && text[starT] == '/'))
            return false;
        p = starP;
        t = ++starT;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace VNTGlob
