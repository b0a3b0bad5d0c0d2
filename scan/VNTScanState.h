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
#include <thread>
#include <vector>

#include "scan/VNTFileContainer.h"
#include "scan/VNTSizeMeasure.h"

// An open folder whose sub-folders are still to be opened from it.
struct VNTDirectoryHandle {
    int fd;
    std::atomic<int32_t> references;
};

// One piece of work. With sizeCount 0: a folder to walk, opened from its open
// parent. Otherwise: the sizes of the files container->subitems()[sizeFirst,
// sizeFirst + sizeCount) still to be read, from the open folder itself; a very
// large folder is listed by one thread but its files' sizes are read by many.
struct VNTScanJob {
    VNTFileContainer* container;
    VNTDirectoryHandle* directory;
    uint32_t sizeFirst = 0;
    uint32_t sizeCount = 0;
};

// A file of more than one link met by a scan measuring disk usage: it holds
// the size 0 until the scan has ended, when the link whose path sorts first
// among those of its inode gets `size`.
struct VNTHardLink {
    uint64_t device;
    uint64_t inode;
    VNTFileItem* item;
    VNTFileContainer* container; // the folder that lists it
    uint64_t size;
    uint64_t linkCount;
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
    uint64_t rootDevice = 0;
    uint64_t rootMountId = 0;
    bool haveRootMountId = false;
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
