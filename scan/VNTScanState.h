// What one scanner shares with the threads of its scan: the root, the counts,
// the work stack and the per-worker counters.
//
// Threading: the atomics are read and written by every thread; the work stack
// and the end-of-scan fields are guarded by `mutex`; each Counters block has
// one writer (its worker) and any number of readers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scan/VNTFileContainer.h"
#include "scan/VNTSizeMeasure.h"
#include "scan/VNTWorkerPriority.h"

// A listed folder whose jobs (sub-folders to open from it, sizes of its
// files to read) are still to run. Its descriptor stays open while they wait,
// unless the scan holds as many open as it may: then it is closed, and opened
// again for the first job that needs it, through ".." from a sub-folder that
// is done with its own descriptor, or else by its path from the root.
struct VNTDirectoryHandle {
    std::atomic<int> fd{-1};               // -1 while closed
    std::atomic<int32_t> jobs{0};          // jobs still to use fd
    std::atomic<int32_t> references{0};    // every job, and the handle of each sub-folder
    VNTDirectoryHandle* parent = nullptr;  // the handle it was opened from (one of its references); root: null
    VNTFileContainer* container = nullptr; // the folder
    uint64_t device = 0;                   // the folder's identity, set when fd is closed
    uint64_t inode = 0;                    // while jobs wait, checked when it is opened again
    std::mutex mutex;                      // guards fd's closing and opening again
};

// One piece of work. With sizeCount 0: a folder to walk, opened from its
// parent (or already open: `fd`, or the error of opening it, `openError`).
// Otherwise: the sizes of the files container->subitems()[sizeFirst,
// sizeFirst + sizeCount) still to be read, from the folder itself; a very
// large folder is listed by one thread but its files' sizes are read by many.
struct VNTScanJob {
    VNTFileContainer* container;
    VNTDirectoryHandle* directory;
    uint32_t sizeFirst = 0;
    uint32_t sizeCount = 0;
    int fd = -1;
    int openError = -1;   // -1: not opened yet; 0: fd is open; else errno
};

// A file of more than one link met by a scan measuring disk usage: it holds
// the size 0 until the scan has ended, when the link whose path sorts first
// among those of its inode gets `size`. A symbolic link of several names
// (link(2) on the link itself, cp -al) is one too: it has no node of its own
// (`item` is null, `name` is its name), and its blocks go to the folder
// that lists it, as a single link's do.
struct VNTHardLink {
    uint64_t device;
    uint64_t inode;
    VNTFileItem* item;
    VNTFileContainer* container; // the folder that lists it
    uint64_t size;
    uint64_t linkCount;
    std::string name;            // for a symbolic link only
};

struct VNTScanState {
    // One writer per block, so a reader sums them without slowing the writer.
    struct alignas(64) Counters {
        std::atomic<uint64_t> files{0};
        std::atomic<uint64_t> folders{0};
        std::atomic<uint64_t> bytes{0};
        std::atomic<uint64_t> unreadable{0};
    };

    std::shared_ptr<VNTFileContainer> root;
    unsigned threads = 1;
    VNTSizeMeasure measure = VNTSizeMeasure::FileSize;

    std::atomic<int32_t> threadCount{0};
    std::atomic<int32_t> cancelScanFlag{0};

    // The root listing's block comes first, then one per worker.
    std::unique_ptr<Counters[]> counters;
    // Multi-link files, one list per Counters block and with its one writer;
    // read once every activity has ended.
    std::unique_ptr<std::vector<VNTHardLink>[]> hardLinks;

    // How the walk stays inside the root's mount: openat2 with RESOLVE_NO_XDEV
    // where the kernel allows it, else a comparison of mount ids after
    // opening (of devices on kernels without mount ids).
    std::atomic<bool> useOpenat2{true};
    // How each pool thread sets its own scheduling when it starts.
    std::atomic<VNTWorkerPriority> workerPriority{VNTWorkerPriority::Normal};
    uint64_t rootDevice = 0;
    uint64_t rootMountId = 0;
    bool haveRootMountId = false;
    // Why the root could not be opened (errno), 0 when it was.
    std::atomic<int> rootOpenError{0};
    // Descriptors: the folders held open for their waiting jobs, and how
    // many may be (lowered when the system runs out of them); the root
    // folder, kept open for the whole walk, to open others again by path.
    std::atomic<int32_t> openHandles{0};
    std::atomic<int32_t> handleBudget{1 << 16};
    int rootFd = -1;
    // The tree's change count, stamped on every folder total the walk completes.
    uint32_t totalStamp = 0;

    // The walked folders of the first level, set once the root is listed
    // (firstLevelListed then turns true) and not changed until the next scan;
    // their totals grow as their walks go.
    std::vector<VNTFileContainer*> firstLevel;
    std::atomic<bool> firstLevelListed{false};

    std::mutex mutex;
    std::condition_variable workAvailable;
    std::condition_variable finishedChanged;
    std::vector<VNTScanJob> sharedJobs;
    std::atomic<std::size_t> sharedJobCount{0};
    std::atomic<unsigned> idleWorkers{0};
    bool finished = true;
    std::function<void()> completionHandler;
    std::vector<std::thread> workers;
    std::mutex joinMutex;
};
