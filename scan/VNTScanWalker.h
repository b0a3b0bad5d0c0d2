// The work of one scanning thread: listing folders into their nodes, handing
// sub-folders to the pool, and closing each folder's total once its whole
// subtree is done.
//
// Threading: a walker belongs to one thread; walkers share only the
// VNTScanState and the tree's storage.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scan/VNTChildList.h"
#include "scan/VNTScanState.h"
#include "scan/VNTTreeStorage.h"

class VNTScanWalker {
public:
    VNTScanWalker(VNTScanState& state, VNTScanState::Counters& counters);
    ~VNTScanWalker();
    VNTScanWalker(const VNTScanWalker&) = delete;
    VNTScanWalker& operator=(const VNTScanWalker&) = delete;

    // The first level: lists the open folder `fd` into the root, then hands
    // every sub-folder to the pool. Takes over `fd`. Does not look at the
    // cancel flag: the whole level is listed.
    void listRoot(int fd);
    // Marks the root as unreadable and ends its listing.
    void failRoot();

    // A pool thread's loop: walks jobs until the scan has finished.
    void runWorker();

    // The id of the mount that the open file `fd` lies in, where the kernel
    // tells it (Linux 5.8 and later).
    static bool mountIdOf(int fd, uint64_t& id);

private:
    enum class CheckCancel { No, Yes };

    struct JobCounts {
        std::size_t walks = 0;
        std::size_t sizes = 0;
    };

    void walk(const VNTScanJob& job);
    void readSizes(const VNTScanJob& job);
    // Opens the sub-folder `folder` of the open `parent` within the root's
    // mount; -1 with errno when it cannot be.
    int openChild(int parent, VNTFileContainer* folder);
    // The descriptor of a waiting folder, opened again by its path when it
    // was closed; -1 with errno when the folder is gone or was replaced.
    int folderFd(VNTDirectoryHandle* handle);
    // A job is done with its folder's descriptor: the last one closes it.
    void doneWithFd(VNTDirectoryHandle* handle);
    // Keeps `fd` of a folder without jobs open, in place of the one before.
    void keepAsRecent(int fd, const VNTFileContainer* folder);
    static bool isFolder(int fd, const VNTDirectoryHandle* handle);
    // Runs `open` again while the system has no descriptor free, for a while.
    template <class Open>
    int openRetrying(Open open);
    // The own blocks of a folder that could not be opened, as du counts them.
    void noteOwnBlocks(int parentFd, VNTFileContainer* folder, int openError);
    // Lists `fd` into `container`; the folders to walk end up in subfolders_.
    void listFolder(int fd, VNTFileContainer* container, CheckCancel checkCancel);
    void addEntry(int fd, const char* name, std::size_t length, unsigned char type);
    // Appends a regular file measured by `st` (or of size 0 without it).
    void addFile(const char* name, std::size_t length, const struct stat* st);
    // The size of a file by the scan's measure; a file of several links is
    // noted for the end of the scan and holds 0 until then.
    uint64_t measuredSize(const struct stat& st, VNTFileItem* item, VNTFileContainer* container);
    // After the last activity: the first link by path of every multi-link
    // file gets its size, and the totals above it are corrected.
    void settleHardLinks();
    VNTFileContainer* addFolder(const char* name, std::size_t length, bool walked);
    // Gives the folders in subfolders_ and the sizes still to read their
    // jobs. Takes over `fd` and the reference on `parent`, the handle the
    // folder was opened from.
    JobCounts makeJobs(int fd, VNTFileContainer* container, VNTDirectoryHandle* parent,
                       std::vector<VNTScanJob>& into);
    void shareWork();
    bool takeSharedJob(VNTScanJob& job);
    // One of the container's pending parts is done; closes totals upward.
    void finish(VNTFileContainer* container);
    void endActivity();
    void noteUnreadable();
    // After a failed query of a listed entry (errno): counts its folder as
    // unreadable, once per listing or size batch, unless the entry is gone.
    void noteUnstatable();
    // The name with a terminating NUL, for the calls that take one. Names are
    // not bounded by 255 bytes: FUSE and network file systems give longer ones.
    const char* terminated(std::string_view name);

    VNTScanState& state_;
    VNTScanState::Counters& counters_;
    std::vector<VNTHardLink>& hardLinks_;
    const bool diskUsage_;
    VNTTreeStorage::Arena arena_;
    std::unique_ptr<char[]> buffer_;
    VNTFileContainer* listing_ = nullptr; // the folder listFolder is filling
    VNTChildList children_;
    std::vector<VNTFileContainer*> subfolders_;
    std::vector<VNTScanJob> local_;
    std::string nameBuffer_;
    int recentFd_ = -1;                          // the folder listed last that has no jobs
    const VNTFileContainer* recent_ = nullptr;
    uint64_t files_ = 0;
    uint64_t folders_ = 0;
    uint64_t bytes_ = 0;
    uint64_t linkBlocks_ = 0;      // disk usage of the links the listing leaves out
    std::size_t listed_ = 0;       // entries the last listing appended
    uint64_t sizesReadHere_ = 0;  // regular files of the current listing sized at once
    std::size_t firstPending_ = 0; // index of the listing's first file with its size pending
    bool anyPending_ = false;
    bool unstatableNoted_ = false; // the current listing or size batch has counted its folder
};
