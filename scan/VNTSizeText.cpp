// The size-to-text rule: marker texts first, then the decimal unit chosen on the unrounded value.
#include "scan/VNTSizeText.h"

#include <cstdio>

std::string VNTSizeText(const VNTNumber& number, const VNTSizeMarkerTexts& markers)
{
    // Numeric equality across kinds: a signed -1 or a double -1.0 is the
    // marker, an unsigned count never is (its low 32 bits do not matter).
    if (number == VNTNumber::fromSigned(-1))
        return markers.minusOne;
    if (markers.minusTwo && number == VNTNumber::fromSigned(-2))
        return markers.minusTwo;

    const double b = number.doubleValue();
    const double k = b / 1000;
    double shown = 0;
    const char* unit = nullptr;
    if (k < 1000) {
        shown = k;
        unit = "KB";
    } else if (const double m = k / 1000; m < 1000) {
        shown = m;
        unit = "MB";
    } else if (const double g = k / 1000000; g < 1000) {
        shown = g;
        unit = "GB";
    } else {
        shown = k / 1000000000;
        unit = "TB";
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f %s", shown, unit);
    return buffer;
}
