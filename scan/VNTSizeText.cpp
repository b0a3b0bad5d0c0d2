// The size-to-text rule: sentinel texts first, then the decimal unit chosen on the unrounded value.
#include "scan/VNTSizeText.h"

#include <cstdio>

std::string VNTSizeText(const VNTNumber& number,
                        std::string_view textForMinusOne,
                        std::optional<std::string_view> textForMinusTwo)
{
    const int32_t asInt = number.intValue();
    if (asInt == -1)
        return std::string(textForMinusOne);
    if (asInt == -2 && textForMinusTwo)
        return std::string(*textForMinusTwo);

    const double b = number.doubleValue();
    const double k = b / 1000;
    double shown = 0;
    const char* format = nullptr;
    if (k < 1000) {
        shown = k;
        format = "%.2f KB";
    } else if (const double m = k / 1000; m < 1000) {
        shown = m;
        format = "%.2f MB";
    } else if (const double g = k / 1000000; g < 1000) {
        shown = g;
        format = "%.2f GB";
    } else {
        shown = k / 1000000000;
        format = "%.2f TB";
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, shown);
    return buffer;
}
