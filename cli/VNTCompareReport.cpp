// Formatting a comparison of two scan results for the terminal and as JSON.
#include "cli/VNTCompareReport.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "cli/VNTScanReport.h"
#include "scan/VNTSizeText.h"

namespace {

std::string sizeText(uint64_t bytes)
{
    return VNTSizeText(VNTNumber::fromUnsigned(bytes), kVNTRowSizeMarkers);
}

// The change in bytes: its sign, then its magnitude (at most 2^64 - 1).
std::string signedNumber(VNTSizeChange change)
{
    // Built by appending: GCC 12 at -O3 reports a false -Wrestrict for
    // a C string added in front of a std::string.
    std::string text;
    if (change.negative)
        text += '-';
    text += VNTScanReport::number(change.magnitude);
    return text;
}

// The caller picks the word for a missing count: the table passes "unknown", while the JSON passes
// a bare null. A count of 0 still prints as 0, so the reader can tell "none unreadable" from "not
// recorded".
std::string countOrUnknown(std::optional<uint64_t> count, const char* unknown)
{
    return count ? VNTScanReport::number(*count) : std::string(unknown);
}

// A level that is absent on one side has a null folder and counts as 0, so the level lines can be
// printed without checking which side has it.
uint64_t totalOf(const VNTFileContainer* folder)
{
    return folder ? folder->valueOfSubitems() : 0;
}

void appendGrowthList(std::string& out, const char* title, const std::vector<VNTTreeDiff::Growth>& list)
{
    out += title;
    if (list.empty())
        out += "  (none)\n";
    for (const VNTTreeDiff::Growth& growth : list) {
        char line[64];
        // Only the padded change goes through the fixed buffer; the path has no length limit and
        // is appended after it. The temporary string behind c_str() lives until the end of this
        // statement, which is long enough for snprintf. The change is passed as not negative, so
        // any growth above zero shows a "+".
        std::snprintf(line, sizeof line, "  %12s  ", VNTCompareReport::changeText({growth.change, false}).c_str());
        out += line;
        out += VNTScanReport::terminalText(growth.path);
        out += '\n';
    }
}

// Writes a leading comma before the key, so it can only follow an earlier member of the same
// object. An empty list gives an empty array.
void appendGrowthJson(std::string& out, const char* key, const std::vector<VNTTreeDiff::Growth>& list)
{
    out += ",\"";
    out += key;
    out += "\":[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        out += i ? ",{" : "{";
        VNTScanReport::appendNameKeys(out, "path", list[i].path);
        out += ",\"change\":" + VNTScanReport::number(list[i].change) + "}";
    }
    out += ']';
}

} // namespace

std::string VNTCompareReport::changeText(VNTSizeChange change)
{
    const std::string text = sizeText(change.magnitude);
    // Zero has no sign, whatever the negative flag says.
    return change.magnitude == 0 ? text : (change.negative ? "-" : "+") + text;
}

std::vector<VNTCompareLevel::Row> VNTCompareReport::sortedEntries() const
{
    // Largest change first; equal changes stay in name order.
    std::vector<VNTCompareLevel::Row> entries =
        VNTCompareLevel::build(oldLevel, newLevel, VNTCompareLevel::Order::ByChange, moves).rows();
    // The filter must run before the cut, so that the limit counts folders only: with three files
    // and two folders under a limit of 2, both folders stay even if every file changed more.
    if (foldersOnly)
        std::erase_if(entries, [](const VNTCompareLevel::Row& row) { return !row.entry.isFolder; });
    // Without a limit every row stays; a limit of 0 leaves none.
    if (top && entries.size() > *top)
        entries.resize(*top);
    return entries;
}

std::string VNTCompareReport::tableText(const VNTTreeDiff& diff) const
{
    std::string out;
    // One buffer serves the heading, each row's fixed columns and the closing time line. Names and
    // paths are appended to the result directly, so a long one is not cut at 160 bytes.
    char line[160];
    std::snprintf(line, sizeof line, "%12s  %12s  %12s  %-10s  %s\n", "OLD", "NEW", "CHANGE", "STATE", "NAME");
    out += line;
    for (const VNTCompareLevel::Row& row : sortedEntries()) {
        const VNTTreeDiff::Entry& entry = row.entry;
        const VNTSizeChange change{row.magnitude, row.shrank};
        // The old column shows a size when there is an old item or when the row is one side of a
        // move, because a folder that moved here has a size from its former place. The new column
        // depends on the new item alone. Each temporary string lives until the call returns, so
        // the c_str() pointers stay valid.
        std::snprintf(line, sizeof line, "%12s  %12s  %12s  %-10s  ",
                      entry.oldItem || row.movedPartner ? sizeText(entry.oldSize).c_str() : "-",
                      entry.newItem ? sizeText(entry.newSize).c_str() : "-", changeText(change).c_str(),
                      row.movedPartner ? "moved" : std::string(VNTTreeDiff::stateName(entry.state)).c_str());
        out += line;
        out += VNTScanReport::terminalText(entry.name);
        if (entry.isFolder)
            out += '/';
        // A moved row names its other end: where the folder went if it left this level, or where
        // it came from if it arrived.
        if (row.movedPartner)
            out += (row.movedAway ? " (to " : " (from ") + VNTScanReport::terminalText(VNTMoveFinder::pathOf(row.movedPartner)) + ")";
        out += '\n';
    }
    // These totals come from the roots, so the Old, New and Change lines describe the whole trees
    // even when the rows above list a deeper level.
    const uint64_t oldTotal = diff.oldRoot().valueOfSubitems();
    const uint64_t newTotal = diff.newRoot().valueOfSubitems();
    out += "\n";
    out += "Old:        " + VNTScanReport::terminalText(oldPath) + " (" + sizeText(oldTotal) + ")\n";
    out += "New:        " + VNTScanReport::terminalText(newPath) + " (" + sizeText(newTotal) + ")\n";
    if (!sameFolder)
        out += "Note:       the two results are of different folders\n";
    if (levelPath)
        out += "Level:      " + VNTScanReport::terminalText(*levelPath) + " (" + sizeText(totalOf(oldLevel)) + " to " +
               sizeText(totalOf(newLevel)) + ")\n";
    out += std::string("Measure:    ") +
           (diff.newRoot().sizeMeasure() == VNTSizeMeasure::DiskUsage ? "disk usage" : "file size") + "\n";
    // An unrecorded count prints as "unknown" but is taken as 0 when deciding on the note, which
    // therefore appears only when at least one side has a known count above zero.
    out += "Unreadable: " + countOrUnknown(diff.oldRoot().unreadableFolders(), "unknown") + " old, " +
           countOrUnknown(diff.newRoot().unreadableFolders(), "unknown") + " new" +
           (diff.oldRoot().unreadableFolders().value_or(0) || diff.newRoot().unreadableFolders().value_or(0)
                ? " (their entries are marked \"unreadable\": what changed there is not known)\n"
                : "\n");
    const VNTSizeChange change = VNTSizeChange::between(oldTotal, newTotal);
    out += "Change:     " + changeText(change) + " (" + signedNumber(change) + " bytes)\n";
    out += "\n";
    appendGrowthList(out, "Folders whose own files grew most:\n", diff.ownGrowth());
    appendGrowthList(out, "Folders that grew most, spread over their entries:\n", diff.spreadGrowth());
    std::snprintf(line, sizeof line, "\nTime:       %.3f s reading, %.3f s comparing\n", readSeconds, compareSeconds);
    out += line;
    return out;
}

std::string VNTCompareReport::jsonText(const VNTTreeDiff& diff) const
{
    // The object is built by hand, so each later piece brings its own comma. The "old" object is
    // closed in the same expression that opens "new".
    std::string out = "{\"old\":{";
    VNTScanReport::appendNameKeys(out, "path", oldPath);
    out += ",\"total\":" + VNTScanReport::number(diff.oldRoot().valueOfSubitems()) +
           ",\"unreadable\":" + countOrUnknown(diff.oldRoot().unreadableFolders(), "null") + "},\"new\":{";
    VNTScanReport::appendNameKeys(out, "path", newPath);
    out += ",\"total\":" + VNTScanReport::number(diff.newRoot().valueOfSubitems()) +
           ",\"unreadable\":" + countOrUnknown(diff.newRoot().unreadableFolders(), "null") + "}";
    out += std::string(",\"sameFolder\":") + (sameFolder ? "true" : "false");
    out += ",\"measure\":\"" + std::string(VNTSizeMeasureName(diff.newRoot().sizeMeasure())) + "\"";
    // The three level keys are present only when a level was asked for; readers of the JSON must
    // treat them as optional.
    if (levelPath) {
        out += ',';
        VNTScanReport::appendNameKeys(out, "level", *levelPath);
        out += ",\"levelOld\":" + VNTScanReport::number(totalOf(oldLevel)) +
               ",\"levelNew\":" + VNTScanReport::number(totalOf(newLevel));
    }
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, ",\"readSeconds\":%.6f,\"compareSeconds\":%.6f", readSeconds, compareSeconds);
    out += seconds;
    out += ",\"children\":[";
    bool first = true;
    for (const VNTCompareLevel::Row& row : sortedEntries()) {
        const VNTTreeDiff::Entry& entry = row.entry;
        const VNTSizeChange change{row.magnitude, row.shrank};
        out += first ? "{" : ",{";
        first = false;
        VNTScanReport::appendNameKeys(out, "name", entry.name);
        // Both sizes are written as numbers even where the table shows "-", so a reader has to use
        // "state" to tell an absent side from an empty one. The change carries a minus sign or
        // none, since JSON does not allow a leading "+".
        out += ",\"old\":" + VNTScanReport::number(entry.oldSize) + ",\"new\":" + VNTScanReport::number(entry.newSize) +
               ",\"change\":" + signedNumber(change) + ",\"state\":\"" +
               (row.movedPartner ? std::string("moved") : std::string(VNTTreeDiff::stateName(entry.state))) + "\"";
        // The key itself gives the direction of the move, and it is left out for rows that did not
        // move.
        if (row.movedPartner) {
            out += ',';
            VNTScanReport::appendNameKeys(out, row.movedAway ? "movedTo" : "movedFrom", VNTMoveFinder::pathOf(row.movedPartner));
        }
        out += entry.isFolder ? ",\"isFolder\":true}" : ",\"isFolder\":false}";
    }
    out += ']';
    // The array of children must be closed by now, as both calls add a member to the outer object,
    // starting with a comma.
    appendGrowthJson(out, "ownGrowth", diff.ownGrowth());
    appendGrowthJson(out, "spreadGrowth", diff.spreadGrowth());
    out += "}\n";
    return out;
}
