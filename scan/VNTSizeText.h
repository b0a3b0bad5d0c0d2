// The one size-to-text rule of the system: decimal units from KB to TB, two
// decimals, no byte unit. Its users differ only in the texts they give for
// the two marker values, -1 (no size) and -2 (a cancelled scan).
#pragma once

#include <string>
#include <string_view>

#include "scan/VNTNumber.h"

// The texts for the markers. A marker is the value -1 or -2 itself, as a
// signed integer or a double; an unsigned number is always a size, so every
// byte count up to 2^64 - 1 reads in units. No text for -2 (a null pointer)
// means -2 has no meaning there and is formatted like any other number.
struct VNTSizeMarkerTexts {
    constexpr VNTSizeMarkerTexts(const char* noSize, const char* cancelled = nullptr)
        : minusOne(noSize), minusTwo(cancelled)
    {
    }
    const char* minusOne;
    const char* minusTwo;
};

// The table rows, the scan tree and the drives: "--" for a missing size.
inline constexpr VNTSizeMarkerTexts kVNTRowSizeMarkers{"--"};
// The sections' labels and the history's totals: nothing for -1, "Canceled" for -2.
inline constexpr VNTSizeMarkerTexts kVNTLabelSizeMarkers{"", "Canceled"};

// The marker's text when the number is a marker that has one; otherwise the
// size as "%.2f KB", "%.2f MB", "%.2f GB" or "%.2f TB". Each unit test is a
// strict "< 1000" on the value already divided and before rounding, so 999999
// bytes read "1000.00 KB".
std::string VNTSizeText(const VNTNumber& number, const VNTSizeMarkerTexts& markers);
