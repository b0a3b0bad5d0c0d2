// Parsing the stand-in system version.

#include "platform/SystemVersion.h"

#include <charconv>
#include <cstdlib>

namespace {

// Reads one decimal part at `pos`; advances past it.
std::optional<int32_t> readPart(std::string_view text, std::size_t& pos)
{
    // from_chars would accept a minus sign, so the first character must be a digit.
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9')
        return std::nullopt;
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), value);
    // A part above 2147483647 does not fit and fails the whole text.
    if (ec != std::errc())
        return std::nullopt;
    pos = static_cast<std::size_t>(end - text.data());
    return value;
}

} // namespace

std::optional<SystemVersion> SystemVersion::current()
{
    const char* text = std::getenv("VANTORY_SYSTEM_VERSION");
    if (!text)
        return std::nullopt;
    return parse(text);
}

std::optional<SystemVersion> SystemVersion::parse(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\n");
    if (first == std::string_view::npos)
        return std::nullopt;
    // The last character kept exists because the first one does. For " 10.7\n" they sit at 1 and
    // 4, which gives a length of 4.
    text = text.substr(first, text.find_last_not_of(" \t\n") - first + 1);

    std::size_t pos = 0;
    const auto majorPart = readPart(text, pos);
    if (!majorPart || pos >= text.size() || text[pos] != '.')
        return std::nullopt;
    ++pos;
    const auto minorPart = readPart(text, pos);
    if (!minorPart)
        return std::nullopt;
    // Further parts are checked and then dropped: "10.8.5" gives 10 and 8, while "10.8." fails
    // because no digit follows the last dot.
    while (pos < text.size()) {
        if (text[pos] != '.')
            return std::nullopt;
        ++pos;
        if (!readPart(text, pos))
            return std::nullopt;
    }
    return SystemVersion(*majorPart, *minorPart);
}
