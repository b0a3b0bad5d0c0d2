// What vantory-scan --compare prints about two results: the level's entries
// by the size of their change, and where the growth went, as a table or as
// one JSON object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "scan/VNTCompareLevel.h"
#include "scan/VNTMoveFinder.h"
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
    // The folders that moved between the two trees; none when null. A
    // moved folder is "moved" on both sides: where it was with its size
    // then and no change of its own, where it is with its size then (where
    // it was) and now.
    const VNTMoveFinder* moves = nullptr;
    double readSeconds = 0;    // reading or scanning both
    double compareSeconds = 0; // the diff itself

    std::string tableText(const VNTTreeDiff& diff) const;
    std::string jsonText(const VNTTreeDiff& diff) const;

    // The level's entries, largest change (either way) first, then by name.
    std::vector<VNTCompareLevel::Row> sortedEntries() const;
    // "+1.00 KB", "-0.50 KB", "0.00 KB".
    static std::string changeText(VNTSizeChange change);
};
