// Refreshing one folder of a scan result: the folder is scanned again on its
// own and a new tree is made in which the new subtree stands where the old
// one stood, every folder above it totalling the change. A folder that is
// gone leaves the tree, its size taken off; a folder that became a file is
// that file now. The old tree never changes, so whoever still reads it (the
// table, the map, a store in progress) is not disturbed; a cancelled or
// failed refresh hands back no tree and the old one stays as it is.
//
// Threading: refresh() blocks its caller (a background thread) while the
// folder is scanned; cancel() may come from any thread. splice() is a pure
// function of trees that do not change meanwhile.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scan/VNTFileContainer.h"
#include "scan/VNTScanProgress.h"

class VNTThreadedScanner;

class VNTFolderRefresh {
public:
    enum class Outcome { Refreshed, Vanished, BecameFile, Cancelled, Failed };

    struct Result {
        Outcome outcome = Outcome::Failed;
        std::shared_ptr<VNTFileContainer> tree; // the new whole tree; null when cancelled or failed
        uint64_t oldSize = 0;                   // the folder's total before and after
        uint64_t newSize = 0;
        std::string error;                      // why it failed
    };

    // `threads` as for VNTThreadedScanner (0: one per core).
    explicit VNTFolderRefresh(unsigned threads = 0);
    ~VNTFolderRefresh();
    VNTFolderRefresh(const VNTFolderRefresh&) = delete;
    VNTFolderRefresh& operator=(const VNTFolderRefresh&) = delete;

    // Scans the folder reached from `root` through `names` (exact bytes, one
    // per level; none for the root itself) at the path root.itemName() +
    // "/" + names, and makes the new tree. The sizes keep the root's measure.
    Result refresh(const std::shared_ptr<VNTFileContainer>& root, const std::vector<std::string>& names);
    void cancel();
    // What the scan of the folder has found so far.
    VNTScanProgress progress() const;

    // A copy of `root` in which the entry reached through `names` is
    // replaced by a copy of `replacement` (any node of any tree, named as
    // the entry it replaces), or left out when `replacement` is null. None
    // when `names` reaches nothing or is empty.
    static std::shared_ptr<VNTFileContainer> splice(const VNTFileContainer& root, const std::vector<std::string>& names,
                                                    const VNTFileItem* replacement);
    // The names below the folder at `rootPath` that lead to `path`; none
    // when `path` is not `rootPath` or below it.
    static std::optional<std::vector<std::string>> namesBelow(std::string_view rootPath, std::string_view path);

private:
    const unsigned threads_;
    mutable std::mutex mutex_;
    bool cancelled_ = false;                      // guarded by mutex_
    std::shared_ptr<VNTThreadedScanner> scanner_; // the scan running; guarded by mutex_
};
