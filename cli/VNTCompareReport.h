// What vantory-scan --compare prints about two results: the level's entries
// by the size of their change, and where the growth went, as a table or as
// one JSON object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "scan/VNTTreeDiff.h"

struct VNTCompareReport {
    std::string oldPath;  // the folders the two results are of
    std::string newPath;
    bool sameFolder = true; // whether they are one folder (resolved, or by identity)
    const VNTFileContainer* oldLevel = nullptr; // the level compared; null where absent
    const VNTFileContainer* newLevel = nullptr;
    std::optional<std::string> levelPath;       // --level as given
    std::optional<std::size_t> top;
    bool foldersOnly = false;
    double readSeconds = 0;    // reading or scanning both
    double compareSeconds = 0; // the diff itself

    std::string tableText(const VNTTreeDiff& diff) const;
    std::string jsonText(const VNTTreeDiff& diff) const;

    // The level's entries, largest change (either way) first, then by name.
    std::vector<VNTTreeDiff::Entry> sortedEntries() const;
    // "+1.00 KB", "-0.50 KB", "0.00 KB".
    static std::string changeText(VNTSizeChange change);
};
