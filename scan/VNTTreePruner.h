// Pruning a scan tree for a file server: every folder stays, but the files of
// a folder smaller than a threshold are gathered into one entry,
// "N smaller files", whose size is their total (VNTFileItem::isGathered). A
// lone small file stays as itself. Totals and file counts stay as they were:
// sizes of hard-linked files were settled on one link before, so a gathered
// link counts what it counted. Any thread; the source must not change meanwhile.
#pragma once

#include <cstdint>
#include <memory>

#include "scan/VNTFileContainer.h"

class VNTTreePruner {
public:
    // A new tree; `root` is left as it was. A file is measured by its inode's
    // size when it is one link of several, so every link of a large file stays.
    static std::shared_ptr<VNTFileContainer> prune(const VNTFileContainer& root, uint64_t below);
};
