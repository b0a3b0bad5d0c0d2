// The part of a scan tree that a search matches, as a tree of its own: every
// matching entry (a folder matching by name with its whole subtree) and the
// folders on the way to them, in their listing order, each folder totalling
// only what matches below it. The root keeps the source root's name, so a
// level's path means the same in both trees; with no match it is an empty
// root. The totals are cached when the tree is handed out, so it can be
// shown at once: the section's table and anything else that draws a tree
// (the map) take it as they take a scan result.
//
// Threading: any thread; the source tree must not change meanwhile (a finished
// scan tree never does). The work is shared among `threads` threads of its own
// (0: one per core), each filling the new tree through its own arena.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "scan/VNTFileContainer.h"
#include "scan/VNTSearchQuery.h"

class VNTTreeFilter {
public:
    VNTTreeFilter() = delete;

    struct Result {
        std::shared_ptr<VNTFileContainer> tree; // null when cancelled
        uint64_t matches = 0;                   // entries that match; a matching folder counts once, its subtree not
    };

    // `cancel`, when given, is read between folders: once it is true the
    // filter stops and hands back no tree.
    static Result filter(const VNTFileContainer& root, const VNTSearchQuery& query, unsigned threads = 0,
                         const std::atomic<bool>* cancel = nullptr);
};
