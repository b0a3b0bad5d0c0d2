// Parsing mountinfo: "id parent major:minor root mountpoint options
// [optional fields...] - type source superoptions".

#include "platform/MountTable.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Turns mountinfo text into MountEntry values. parse() takes one line at a time, cuts it at blanks
// with splitFields(), reads the device pair with parseDevice() and decodes the escaped fields.
// Cutting has to come before decoding: a blank inside a path arrives as "\040" and would pass for
// a field break if it were decoded first. readFile() supplies the text, and superOption() later
// searches one finished entry. Calls share no state, and a line that does not fit is dropped
// without a report.
std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ')
            ++at;
        if (at >= line.size())
            break;
        const std::size_t end = line.find(' ', at);
        const std::size_t stop = end == std::string_view::npos ? line.size() : end;
        fields.push_back(line.substr(at, stop - at));
        at = stop;
    }
    return fields;
}

// Each number must fill its side of the colon: "8:1" gives 8 and 1, while "8:" and "8:1x" fail. A
// failed call may already have written major, so the caller has to drop the entry.
bool parseDevice(std::string_view field, unsigned& major, unsigned& minor)
{
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos)
        return false;
    const char* begin = field.data();
    const auto first = std::from_chars(begin, begin + colon, major);
    const auto second = std::from_chars(begin + colon + 1, begin + field.size(), minor);
    return first.ec == std::errc() && first.ptr == begin + colon && second.ec == std::errc() &&
           second.ptr == begin + field.size();
}

} // namespace

std::optional<std::string> MountEntry::superOption(std::string_view name) const
{
    std::string_view options = superOptions;
    while (!options.empty()) {
        const std::size_t comma = options.find(',');
        const std::string_view option = options.substr(0, comma);
        // The '=' must follow the name directly, so "user_id" does not match "user_id2=5", and a
        // bare flag such as "rw" is passed over. The first match wins.
        if (option.size() > name.size() && option.substr(0, name.size()) == name && option[name.size()] == '=')
            return std::string(option.substr(name.size() + 1));
        if (comma == std::string_view::npos)
            break;
        options.remove_prefix(comma + 1);
    }
    return std::nullopt;
}

std::string MountTable::decodeField(std::string_view field)
{
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Four characters must be left, counting the backslash, or the look-ahead would run past
        // the field's end.
        const bool escape = field[i] == '\\' && field.size() - i >= 4 &&
                            octal(field[i + 1]) && octal(field[i + 2]) && octal(field[i + 3]);
        if (escape) {
            const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            // Three octal digits can reach 511. "\040" gives 0 + 32 + 0 = 32, a blank; "\400"
            // gives 256, which fits no byte, so its four characters are copied as they stand.
            if (value <= 0xff) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::vector<MountEntry> MountTable::parse(std::string_view text)
{
    std::vector<MountEntry> entries;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);

        const std::vector<std::string_view> fields = splitFields(line);
        // Six fixed fields, any number of optional ones, the "-" separator,
        // then type, source and super options.
        std::size_t separator = 6;
        while (separator < fields.size() && fields[separator] != "-")
            ++separator;
        // Without a "-" the search ends at fields.size() and the line is dropped here. With "-" at
        // index 6, nine fields are enough; a tenth, the super options, may be absent.
        if (fields.size() < 6 || separator + 3 > fields.size())
            continue;
        MountEntry entry;
        if (!parseDevice(fields[2], entry.major, entry.minor))
            continue;
        entry.root = decodeField(fields[3]);
        entry.mountPoint = decodeField(fields[4]);
        entry.mountOptions = std::string(fields[5]);
        entry.fileSystemType = decodeField(fields[separator + 1]);
        entry.source = decodeField(fields[separator + 2]);
        entry.superOptions = separator + 3 < fields.size() ? decodeField(fields[separator + 3]) : std::string();
        if (entry.mountPoint.empty() || entry.mountPoint.front() != '/')
            continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<std::string> MountTable::readFile(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // The text read so far is given up, so a caller cannot take a cut table for a whole one.
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}
