// One level of a comparison of two scan trees, as a page shows it: every
// entry of the two folders with its sizes then and now, the sign and
// magnitude of its change and its bar (the change as a share of the level's
// largest one), in one of two orders; and the level's totals.
//
// The rows point into both trees (names, items), which must outlive them
// and not change. Building and sorting run on any thread; a built level
// belongs to whoever holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scan/VNTMoveFinder.h"
#include "scan/VNTTreeDiff.h"

class VNTCompareLevel {
public:
    // ByChange: largest change either way first, equal changes by name
    // (the names' bytes); ByName: by name alone.
    enum class Order : uint8_t { ByChange, ByName };

    struct Row {
        VNTTreeDiff::Entry entry;
        uint64_t magnitude = 0; // |now - then|, exact for any two sizes; 0 when unreadable
        bool shrank = false;    // the change is a loss; never with magnitude 0
        // magnitude / the level's largest magnitude, in [0, 1]; 0 when no
        // entry of the level changed.
        float barFraction = 0.0f;
        // A moved folder (found by `moves`): its other place, and whether
        // this row is where it was (moved away: no change of its own here,
        // its growth is counted where it is now) or where it is now (its
        // size then is the one it had where it was).
        const VNTFileContainer* movedPartner = nullptr;
        bool movedAway = false;
        // The row's place in name order (a file and a folder of one name,
        // gone and new, keep theirs).
        std::size_t nameRank = 0;
    };

    VNTCompareLevel() = default;

    // The level made of `oldFolder` (then) and `newFolder` (now); either may
    // be null, for a folder that is new or gone. With `moves`, folders that
    // moved are marked so.
    static VNTCompareLevel build(const VNTFileContainer* oldFolder, const VNTFileContainer* newFolder,
                                 Order order = Order::ByChange, const VNTMoveFinder* moves = nullptr);

    void sort(Order order);
    Order order() const { return order_; }

    const std::vector<Row>& rows() const { return rows_; }
    const VNTFileContainer* oldFolder() const { return oldFolder_; }
    const VNTFileContainer* newFolder() const { return newFolder_; }
    // The two folders' whole totals (0 for an absent side).
    uint64_t oldTotal() const { return oldTotal_; }
    uint64_t newTotal() const { return newTotal_; }
    uint64_t largestChange() const { return largest_; }

    // The folder at `path` below `root` ("/"-separated names, "." or empty
    // for the root itself, as VNTTreeDiff::Growth gives them); null when a
    // name on the way is not a folder of that tree.
    static const VNTFileContainer* folderAt(const VNTFileContainer* root, std::string_view path);

private:
    std::vector<Row> rows_;
    const VNTFileContainer* oldFolder_ = nullptr;
    const VNTFileContainer* newFolder_ = nullptr;
    uint64_t oldTotal_ = 0;
    uint64_t newTotal_ = 0;
    uint64_t largest_ = 0;
    Order order_ = Order::ByChange;
};
