// What vantory-scan prints about a tree: the first level largest first, the
// total and the counts, as a table or as one JSON object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include "scan/VNTFileContainer.h"

struct VNTScanReport {
    std::string path;
    uint64_t files = 0;
    uint64_t folders = 0;
    std::optional<uint64_t> unreadableFolders; // unknown for a tree stored before stored results kept it
    double seconds = 0;
    std::optional<double> archiveSeconds;      // writing --archive, when asked
    std::optional<std::size_t> top;            // list only this many children
    // --level: the folder listed instead of the root's first level, and the
    // names that lead to it.
    const VNTFileContainer* level = nullptr;
    std::string levelPath;

    std::string tableText(const VNTFileContainer& root) const;
    std::string jsonText(const VNTFileContainer& root) const;

    enum class LevelFound { Folder, Missing, File };
    // Follows `names` down from `root` by exact bytes; `folder` is the folder
    // reached, else `failedPart` the index of the name that is missing or
    // names a file.
    static LevelFound findLevel(const VNTFileContainer& root, const std::vector<std::string>& names,
                                const VNTFileContainer*& folder, std::size_t& failedPart);

    // Counts the files and folders below `root` (the root itself not counted).
    static void countEntries(const VNTFileContainer& root, uint64_t& files, uint64_t& folders);
    // A JSON string literal of `bytes`: UTF-8 as it is, each invalid byte as U+FFFD.
    static std::string jsonString(std::string_view bytes);
    static bool isValidUtf8(std::string_view bytes);
    // `bytes` safe to print on a terminal: control characters (C0, DEL, C1),
    // the characters that show nothing or reorder the text (direction
    // overrides and isolates, zero-width characters, the byte order mark,
    // the line and paragraph separators), bytes that are not UTF-8 and the
    // backslash itself as \xNN and \\, so that a name can neither drive the
    // terminal nor pass for another.
    static std::string terminalText(std::string_view bytes);
    static std::string hex(std::string_view bytes);
    // `"key":` and the JSON string of `bytes`, followed by `,"keyHex":` and
    // their hex when they are not valid UTF-8, so that no byte is lost.
    static void appendNameKeys(std::string& out, const char* key, std::string_view bytes);
    // `value` in decimal digits.
    static std::string number(uint64_t value);
};
