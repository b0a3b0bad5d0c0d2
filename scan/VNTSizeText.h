// The one size-to-text rule of the system: decimal units from KB to TB, two
// decimals, no byte unit. Its three users differ only in the texts they give
// for the sentinel values -1 and -2.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "scan/VNTNumber.h"

// When number.intValue() is -1 the text is textForMinusOne; when it is -2 and
// textForMinusTwo is given, that text; otherwise the size as "%.2f KB",
// "%.2f MB", "%.2f GB" or "%.2f TB". Each unit test is a strict "< 1000" on
// the value already divided and before rounding, so 999999 bytes read
// "1000.00 KB".
std::string VNTSizeText(const VNTNumber& number,
                        std::string_view textForMinusOne,
                        std::optional<std::string_view> textForMinusTwo = std::nullopt);
