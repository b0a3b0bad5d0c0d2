// What a folder holds of files that have links elsewhere, counted as ncdu 2
// does for space on disk: the space of its tree (each file inside counted
// once, whichever of its links holds the size in the whole tree) and the
// space only it holds, its "unique" share (the files all of whose links lie
// inside it, and everything not linked). The tree's own totals stay as they
// are: each file counted once, on one link.
#pragma once

#include "scan/VNTFileContainer.h"

#include <cstdint>

struct VNTHardLinkShares {
    uint64_t tree = 0;
    uint64_t unique = 0;
    // Some file inside has a link outside: only then do the two differ from
    // the folder's total and from each other.
    bool linkedElsewhere = false;

    // Walks `folder`'s subtree once (no recursion). Only trees that count
    // space on disk keep the links' identities; any other gives the folder's
    // total for both and no link elsewhere.
    static VNTHardLinkShares of(const VNTFileContainer& folder);
};
