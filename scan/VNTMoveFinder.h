// Folders that moved between two scans of one folder: a folder gone from
// one place of the earlier tree and new in another place of the later one,
// with the same identity (VNTFileContainer::folderIdentity). Where the
// identity holds a birth time, that decides; without one (a file system
// that keeps none) the two must also share an entry name, so that a new
// folder that merely got a freed inode is not taken for a move. A folder
// inside a moved one that sits at the same place within it is part of that
// move, not a move of its own. Trees without identities have no moves.
//
// Points into both trees, which must outlive it. Any thread.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

#include "scan/VNTFileContainer.h"

class VNTMoveFinder {
public:
    VNTMoveFinder() = default;
    static VNTMoveFinder find(const VNTFileContainer& before, const VNTFileContainer& after);

    // Where a folder of the earlier tree is in the later one; null when it did not move.
    const VNTFileContainer* movedTo(const VNTFileContainer* before) const;
    // Where a folder of the later tree was in the earlier one; null when it did not move.
    const VNTFileContainer* movedFrom(const VNTFileContainer* after) const;
    std::size_t count() const { return to_.size(); }

    // A folder's path below its tree's root, names joined by "/"; "." for the root.
    static std::string pathOf(const VNTFileContainer* folder);

private:
    std::unordered_map<const VNTFileContainer*, const VNTFileContainer*> to_;
    std::unordered_map<const VNTFileContainer*, const VNTFileContainer*> from_;
};
