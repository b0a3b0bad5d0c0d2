// What changed between two scan trees of one folder: for each entry of a
// level its old size, its new size and its state, matched by the exact bytes
// of the names; and where the growth went, over the whole of both trees.
//
// The trees are read where they lie (nothing of either is copied) and must
// not change while a diff of them is alive. Any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scan/VNTFileContainer.h"
#include "scan/VNTMoveFinder.h"

// A change of size as its sign and magnitude: right for any two sizes,
// where a difference of two 64-bit sizes does not fit a signed 64-bit one.
struct VNTSizeChange {
    uint64_t magnitude = 0;
    bool negative = false; // shrank; never with magnitude 0

    static VNTSizeChange between(uint64_t oldSize, uint64_t newSize)
    {
        return newSize < oldSize ? VNTSizeChange{oldSize - newSize, true} : VNTSizeChange{newSize - oldSize, false};
    }
};

class VNTTreeDiff {
public:
    // Unreadable: the entry is a folder that one of the scans could not
    // read, or lies in a folder that one could not, so its change says
    // nothing of what happened on disk.
    enum class State : uint8_t { New, Gone, Grown, Shrunk, Same, Unreadable };
    // "new", "gone", "grown", "shrunk", "same", "unreadable".
    static std::string_view stateName(State state);

    struct Entry {
        std::string_view name;
        const VNTFileItem* oldItem = nullptr; // null when new
        const VNTFileItem* newItem = nullptr; // null when gone
        uint64_t oldSize = 0;                 // a folder's total; 0 when absent
        uint64_t newSize = 0;
        State state = State::Same;
        bool isFolder = false;
        VNTSizeChange change() const { return VNTSizeChange::between(oldSize, newSize); }
    };

    // A folder anywhere in the trees: its path below the root ("/"-separated
    // name bytes, "." for the root itself) and its growth in bytes (more
    // than 0; at most 2^64 - 1).
    struct Growth {
        std::string path;
        uint64_t change = 0;
    };

    static constexpr std::size_t kListLength = 10;

    // Compares two trees (each usually the result of one scan of the same
    // folder). Nothing, with `error` saying why, when they measure different
    // things: a file-size tree and a disk-usage tree cannot be compared.
    static std::optional<VNTTreeDiff> compare(std::shared_ptr<const VNTFileContainer> oldRoot,
                                              std::shared_ptr<const VNTFileContainer> newRoot, std::string& error);

    // Every entry of the two folders, each name once (an entry that is a file
    // in one and a folder in the other is two: gone and new), in name order.
    // Either folder may be null (a folder that is new or gone).
    static std::vector<Entry> compareLevel(const VNTFileContainer* oldFolder, const VNTFileContainer* newFolder);

    // The ten folders whose own files grew most: a folder's growth less that
    // of its sub-folders. Largest first; only folders that grew.
    const std::vector<Growth>& ownGrowth() const { return ownGrowth_; }
    // The ten folders whose whole subtree grew most without one of their
    // entries accounting for more than half of that growth. Largest first.
    const std::vector<Growth>& spreadGrowth() const { return spreadGrowth_; }

    // The folders that moved between the two trees (VNTMoveFinder); a moved
    // folder's growth is counted once, against itself where it was.
    const VNTMoveFinder& moves() const { return moves_; }

    const VNTFileContainer& oldRoot() const { return *oldRoot_; }
    const VNTFileContainer& newRoot() const { return *newRoot_; }

private:
    VNTTreeDiff(std::shared_ptr<const VNTFileContainer> oldRoot, std::shared_ptr<const VNTFileContainer> newRoot);
    void findGrowth();

    std::shared_ptr<const VNTFileContainer> oldRoot_;
    std::shared_ptr<const VNTFileContainer> newRoot_;
    VNTMoveFinder moves_;
    std::vector<Growth> ownGrowth_;
    std::vector<Growth> spreadGrowth_;
};
