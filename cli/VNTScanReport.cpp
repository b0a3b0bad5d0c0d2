// Formatting a scan result for the terminal and as JSON.
#include "cli/VNTScanReport.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "scan/VNTSaturatingSum.h"
#include "scan/VNTSizeText.h"
#include "scan/VNTUnreadableMarks.h"

namespace {

// Turns a finished tree into the printed report: the children of one folder, largest first,
// followed or preceded by totals, as a table or as one JSON object. Both formats list the level
// when one is set, else the root, and take their rows from the same sorting step. Names stay raw
// bytes until they are written, when a shared UTF-8 decoder decides what is copied and what is
// escaped. Counts, times and the level are fields the caller fills in first; only byte sums are
// read from the tree. Rows borrow the tree's items, so the tree must outlive them.
struct Row {
    const VNTFileItem* item;
    uint64_t bytes;
};

// Largest first; equal sizes by name, so that the output is stable. With a
// limit only that many rows are ever held (a heap of the largest so far).
std::vector<Row> rowsOf(const VNTFileContainer& root, std::optional<std::size_t> limit)
{
    const auto larger = [](const Row& a, const Row& b) {
        if (a.bytes != b.bytes)
            return a.bytes > b.bytes;
        return a.item->itemName() < b.item->itemName();
    };
    std::vector<Row> rows;
    // Without a limit this is the number of children, so each one is pushed and the replacing
    // branch below never runs. A limit of 0 gives no rows.
    const std::size_t keep = limit ? *limit : root.subitems().size();
    // Takes the smaller of the two, so that a huge limit on a small folder does not reserve memory
    // for rows that cannot exist.
    rows.reserve(std::min(keep, root.subitems().size()));
    for (const VNTFileItem* child : root.subitems()) {
        const VNTFileContainer* folder = child->asContainer();
        const Row row{child, folder ? folder->valueOfSubitems() : child->itemSize()};
        if (rows.size() < keep) {
            rows.push_back(row);
            // With `larger` as the heap's ordering the front is the smallest row kept, the one to
            // give up first.
            std::push_heap(rows.begin(), rows.end(), larger);
        } else if (keep > 0 && larger(row, rows.front())) {
            // Moves the smallest row to the back, where the new one overwrites it. With a limit of
            // 2 and sizes 5, 9, 7 the front is 5; 7 beats it, and 9, 7 remain. The `keep > 0` test
            // comes first because an empty vector has no front.
            std::pop_heap(rows.begin(), rows.end(), larger);
            rows.back() = row;
            std::push_heap(rows.begin(), rows.end(), larger);
        }
    }
    // Ascending in terms of `larger` means largest first. It needs the heap built above with the
    // same comparison.
    std::sort_heap(rows.begin(), rows.end(), larger);
    return rows;
}

// Length of the valid UTF-8 sequence at the start of `s`, or 0.
std::size_t utf8SequenceLength(std::string_view s)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // Reads the first byte unchecked, so `s` must not be empty; the callers loop only while bytes
    // remain.
    const unsigned char lead = byte(0);
    std::size_t length;
    uint32_t code;
    if (lead < 0x80)
        return 1;
    // 0x80 to 0xBF only continue a sequence, and 0xC0 and 0xC1 could only encode values below
    // 0x80. Starting at 0xC2 excludes overlong two-byte forms, which is why the check at the end
    // names only lengths 3 and 4.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid; this also keeps the loop below inside
    // `s`.
    if (s.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // E0 80 AF, for example, decodes to 0x2F, which fits in one byte, so it is refused as
    // overlong.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF)
        return 0;
    return length;
}

} // namespace

// Writes no comma in front, so the caller separates it from the key before. `key` is copied
// unescaped and must need no escaping. The bytes 61 FF under "name" give a string of "a" and
// U+FFFD, then "nameHex":"61ff".
void VNTScanReport::appendNameKeys(std::string& out, const char* key, std::string_view bytes)
{
    out += '"';
    out += key;
    out += "\":";
    out += jsonString(bytes);
    if (!isValidUtf8(bytes)) {
        out += ",\"";
        out += key;
        out += "Hex\":\"";
        out += hex(bytes);
        out += '"';
    }
}

std::string VNTScanReport::number(uint64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIu64, value);
    return text;
}

bool VNTScanReport::isValidUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = utf8SequenceLength(bytes.substr(i));
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string VNTScanReport::hex(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Taking each byte as unsigned keeps `c >> 4` between 0 and 15; a negative char would index
    // outside `digits`.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

namespace {

// The code point of a valid UTF-8 sequence of `length` bytes.
char32_t codePointOf(std::string_view sequence, std::size_t length)
{
    // Checks nothing itself: `length` must be the non-zero result of utf8SequenceLength for this
    // same text. C2 9B gives (0x02 << 6) | 0x1B = 0x9B, a C1 control.
    const auto byte = [&](std::size_t i) { return char32_t(static_cast<unsigned char>(sequence[i])); };
    switch (length) {
    case 1: return byte(0);
    case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
    }
}

// Characters that show nothing of their own, or reorder or break the text
// around them, so that a name holding them could pass for another: the C1
// controls, the soft hyphen, the zero-width characters and joiners, the
// direction marks, embeddings, overrides and isolates, the line and
// paragraph separators, the invisible operators, the byte order mark and
// the interlinear annotation marks.
bool isDeceptive(char32_t c)
{
    return (c >= 0x80 && c <= 0x9F) || c == 0xAD || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x206F) ||
           c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

} // namespace

std::string VNTScanReport::terminalText(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    const auto escape = [&](unsigned char c) {
        char text[8];
        std::snprintf(text, sizeof text, "\\x%02x", c);
        out += text;
    };
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = utf8SequenceLength(bytes.substr(i));
        // C0 controls and DEL are valid one-byte UTF-8, so they need their own test. After an
        // invalid byte only that byte is skipped, so a valid character right behind it is still
        // recognised.
        if (length == 0 || c < 0x20 || c == 0x7F) {
            escape(c);
            ++i;
        } else if (length > 1 && isDeceptive(codePointOf(bytes.substr(i), length))) {
            // Every byte of it, as for the C1 controls (CSI among them).
            for (std::size_t k = 0; k < length; ++k)
                escape(static_cast<unsigned char>(bytes[i + k]));
            i += length;
        } else if (c == '\\') {
            // Doubled so that a name with the four typed characters \x1b prints as \\x1b and
            // differs from one holding the real escape byte.
            out += "\\\\";
            ++i;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::string VNTScanReport::jsonString(std::string_view bytes)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = utf8SequenceLength(bytes.substr(i));
        if (length == 0) {
            // One replacement for each bad byte, so different names can give the same string;
            // appendNameKeys adds the hex for that reason.
            out += "\xEF\xBF\xBD"; // U+FFFD for a byte that is not UTF-8
            ++i;
            continue;
        }
        if (length > 1) {
            out.append(bytes.substr(i, length));
            i += length;
            continue;
        }
        ++i;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

void VNTScanReport::countEntries(const VNTFileContainer& root, uint64_t& files, uint64_t& folders)
{
    // Earlier values are discarded, not added to. The walk keeps its own stack, so a deep tree
    // cannot exhaust the call stack.
    files = folders = 0;
    std::vector<const VNTFileContainer*> stack{&root};
    while (!stack.empty()) {
        const VNTFileContainer* folder = stack.back();
        stack.pop_back();
        for (const VNTFileItem* child : folder->subitems()) {
            if (const VNTFileContainer* sub = child->asContainer()) {
                ++folders;
                stack.push_back(sub);
            } else {
                // One item can stand for several files, as the gathered ones do, so its count is
                // added instead of 1.
                files += child->fileCount();
            }
        }
    }
}

VNTScanReport::LevelFound VNTScanReport::findLevel(const VNTFileContainer& root, const std::vector<std::string>& names,
                                                   const VNTFileContainer*& folder, std::size_t& failedPart)
{
    // With no names the loop is skipped and the root itself is the result.
    folder = &root;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const VNTFileItem* found = nullptr;
        for (const VNTFileItem* child : folder->subitems()) {
            // When a file and a folder share a name the folder wins, whichever comes first, since
            // only a folder can be followed further.
            if (child->itemName() == names[i] && (!found || child->isContainer()))
                found = child;
        }
        if (!found || !found->isContainer()) {
            // Written only on failure; on success the caller's value stays, which compare in main
            // relies on by starting both indexes at 0.
            failedPart = i;
            folder = nullptr;
            return found ? LevelFound::File : LevelFound::Missing;
        }
        folder = found->asContainer();
    }
    return LevelFound::Folder;
}

std::string VNTScanReport::tableText(const VNTFileContainer& tree) const
{
    const VNTFileContainer& root = level ? *level : tree;
    // The sum of the listed level, not of the whole tree, so the shares below and the Total line
    // refer to that level.
    const uint64_t total = root.valueOfSubitems();
    std::string out;
    char line[128];
    for (const Row& row : rowsOf(root, top)) {
        // An empty folder, or one whose entries are all zero bytes, has a total of 0; the test
        // avoids dividing by it.
        const double share = total ? double(row.bytes) / double(total) : 0.0;
        const std::string size = VNTSizeText(VNTNumber::fromUnsigned(row.bytes), kVNTRowSizeMarkers);
        // Only the size and share pass through the fixed buffer; the name is appended to the
        // string, so a long one is not cut.
        std::snprintf(line, sizeof line, "%12s  %3.0f%%  ", size.c_str(), share * 100);
        out += line;
        out += terminalText(row.item->itemName());
        if (const VNTFileContainer* folder = row.item->asContainer()) {
            out += '/';
            switch (VNTUnreadableMarks::markOf(*folder)) {
            case VNTUnreadableMarks::Mark::Unreadable: out += "  (could not be read)"; break;
            case VNTUnreadableMarks::Mark::Below: out += "  (something inside could not be read)"; break;
            case VNTUnreadableMarks::Mark::None: break;
            }
        }
        out += '\n';
    }
    out += "\n";
    out += "Folder:     " + terminalText(path) + "\n";
    if (level)
        out += "Level:      " + terminalText(levelPath) + "\n";
    out += std::string("Measure:    ") +
           (tree.sizeMeasure() == VNTSizeMeasure::DiskUsage ? "disk usage" : "file size") + "\n";
    // Sums stop at 2^64 - 1: a total there may stand for more.
    const char* atLeast = total == VNTSaturatingSum::kLimit ? "at least " : "";
    out += "Total:      " + VNTSizeText(VNTNumber::fromUnsigned(total), kVNTRowSizeMarkers) + " (" + atLeast +
           number(total) + " bytes)\n";
    // These counts come from the caller and cover the whole tree, even when a level is listed.
    out += "Files:      " + number(files) + "\n";
    out += "Folders:    " + number(folders) + "\n";
    out += "Unreadable: " + (unreadableFolders ? number(*unreadableFolders) : std::string("unknown")) + "\n";
    std::snprintf(line, sizeof line, "Time:       %.3f s\n", seconds);
    out += line;
    return out;
}

std::string VNTScanReport::jsonText(const VNTFileContainer& tree) const
{
    const VNTFileContainer& root = level ? *level : tree;
    std::string out = "{";
    appendNameKeys(out, "path", path);
    out += ",\"measure\":\"" + std::string(VNTSizeMeasureName(tree.sizeMeasure())) + "\"";
    if (level) {
        out += ',';
        appendNameKeys(out, "level", levelPath);
        // The level's sum gets its own key, because "total" below remains that of the whole tree,
        // unlike in the table.
        out += ",\"levelTotal\":" + number(root.valueOfSubitems());
    }
    const uint64_t total = tree.valueOfSubitems();
    out += ",\"total\":" + number(total);
    if (total == VNTSaturatingSum::kLimit)
        out += ",\"totalIsAtLeast\":true";
    out += ",\"files\":" + number(files);
    out += ",\"folders\":" + number(folders);
    // null means the number is not known, which differs from 0, where no folder was unreadable.
    out += ",\"unreadable\":" + (unreadableFolders ? number(*unreadableFolders) : std::string("null"));
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f", this->seconds);
    out += ",\"seconds\":";
    out += seconds;
    // main sets this only after a successful write, so the key is absent both when no result file
    // was asked for and when writing it failed.
    if (archiveSeconds) {
        std::snprintf(seconds, sizeof seconds, ",\"archiveSeconds\":%.6f", *archiveSeconds);
        out += seconds;
    }
    out += ",\"children\":[";
    bool first = true;
    for (const Row& row : rowsOf(root, top)) {
        out += first ? "{" : ",{";
        first = false;
        appendNameKeys(out, "name", row.item->itemName());
        out += ",\"bytes\":" + number(row.bytes);
        out += row.item->isContainer() ? ",\"isFolder\":true" : ",\"isFolder\":false";
        if (row.item->isGathered())
            out += ",\"smallerFiles\":" + std::to_string(row.item->fileCount());
        if (const VNTFileContainer* folder = row.item->asContainer()) {
            // A folder with neither mark gets no key, so a reader must take a missing key as
            // false.
            switch (VNTUnreadableMarks::markOf(*folder)) {
            case VNTUnreadableMarks::Mark::Unreadable: out += ",\"unreadable\":true"; break;
            case VNTUnreadableMarks::Mark::Below: out += ",\"unreadableBelow\":true"; break;
            case VNTUnreadableMarks::Mark::None: break;
            }
        }
        out += '}';
    }
    out += "]}\n";
    return out;
}
