// The folders of a tree that could not be read, found from the marks the scan
// left on them (VNTFileItem::isUnreadable): whether something below a folder
// could not be read (ncdu's "." beside its "!"), and the list of them with
// their paths. Nothing is kept per node beyond the scan's own mark: a tree
// without any unreadable folder (its root's count is 0) is never walked.
#pragma once

#include "scan/VNTFileContainer.h"

#include <cstddef>
#include <string>
#include <vector>

class VNTUnreadableMarks {
public:
    enum class Mark { None, Below, Unreadable };

    // The folder's own mark when it could not be read, else Below when some
    // folder inside it could not be, else None. Walks the subtree unless the
    // tree's count says there is nothing to find.
    static Mark markOf(const VNTFileContainer& folder);

    struct Entry {
        const VNTFileContainer* folder;
        std::string path; // the root's name, then "/" and each name below
    };
    // Every folder at or below `root` that could not be read, in listing
    // order, at most `limit` of them.
    static std::vector<Entry> listBelow(const VNTFileContainer& root, std::size_t limit = 100000);
};
