// Measures one folder into a scan tree with a bounded pool of threads that
// walks in parallel at every depth.
//
// Threading: scanRootFolder() runs on a background thread of the caller's and
// blocks it while the first level is listed; every other call may come from
// any thread at any time. The tree may be read once scanInProgress() is false.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "scan/VNTFileContainer.h"
#include "scan/VNTScanProgress.h"
#include "scan/VNTSizeMeasure.h"
#include "scan/VNTWorkerPriority.h"

struct VNTScanState;

class VNTThreadedScanner {
public:
    // threads == 0: one per core this process may run on, and at least four. `measure` chooses
    // what the sizes are: the files' lengths, or the space they take on disk
    // (blocks; a file or a symbolic link of several hard links counted once,
    // on the link whose path sorts first, whatever the thread count).
    explicit VNTThreadedScanner(unsigned threads = 0, VNTSizeMeasure measure = VNTSizeMeasure::FileSize);
    // Ends nothing: a scan still running goes on and keeps what it uses alive.
    // May run inside the completion handler, on the thread that finished the scan.
    ~VNTThreadedScanner();
    VNTThreadedScanner(const VNTThreadedScanner&) = delete;
    VNTThreadedScanner& operator=(const VNTThreadedScanner&) = delete;

    // Names the root by `path` exactly as given, lists the first level into it
    // and returns it; the walk of the folders below goes on in the pool. Every
    // list keeps the directory's listing order; every name is walked alike.
    // Skipped: links (a link to a folder is an empty folder node); mount
    // points of any kind, bind mounts included, which stay empty folder nodes.
    // A folder inside the root's mount is walked whatever its device (a btrfs
    // subvolume that is not mounted).
    // When the system gives no thread at all, the whole walk runs here first.
    // A folder that cannot be opened gives an empty root, counted as one
    // unreadable folder, and rootOpenError() says why.
    std::shared_ptr<VNTFileContainer> scanRootFolder(const std::string& path);

    // The error (errno) of opening the folder of the last scanRootFolder(),
    // or 0 when it was opened and listed. Then nothing was scanned: callers
    // treat the scan as failed, not as an empty folder.
    int rootOpenError() const;

    // Activities not yet finished: the first-level listing while it runs, plus
    // one for every first-level folder whose walk has not finished, plus one
    // for every batch of the root's own file sizes not yet read (a first level
    // of more than 1024 files has its sizes read in batches by the pool).
    int32_t scanThreadCount() const;
    bool scanInProgress() const;

    // Walks stop at their next entry; the tree keeps what was found.
    void cancelScanInProgress();
    bool scanWasCancelled() const;

    // Blocks until scanInProgress() is false and the pool's threads have ended
    // (in the completion handler: all but the one it runs on).
    void waitUntilFinished();

    // Called once per scan, on the thread that finishes it, after the tree is
    // complete. It may wait for the scan or drop the scanner, but not start
    // another scan on it: that thread is still one of this scan's pool.
    void setCompletionHandler(std::function<void()> handler);

    // Live counts of what the scan has found so far.
    VNTScanProgress progress() const;

    // While a scan runs (and after it): a small tree of the root's walked
    // folders, each a childless folder whose size is the total its walk has
    // reached so far, for a picture that grows with the scan. Null until the
    // root is listed. The root's own files are not in it: their sizes may
    // still be being read.
    std::shared_ptr<VNTFileContainer> firstLevelSnapshot() const;

    // The root being filled; the setter is for an idle scanner only.
    std::shared_ptr<VNTFileContainer> rootContainer() const;
    void setRootContainer(std::shared_ptr<VNTFileContainer> root);

    unsigned workerCount() const;
    VNTSizeMeasure sizeMeasure() const;

    // How the walk keeps out of mount points: openat2 with RESOLVE_NO_XDEV
    // (the default, where the kernel has it), or with false the way taken
    // without it, a mount-id comparison after opening each folder. Both keep
    // the same rule; tests run both. For an idle scanner.
    void setUseOpenat2(bool use);

    // How the pool's threads are scheduled (Normal by default); the window
    // lowers them so that its own thread never waits for a core. For an
    // idle scanner.
    void setWorkerPriority(VNTWorkerPriority priority);
    VNTWorkerPriority workerPriority() const;

private:
    std::shared_ptr<VNTScanState> state_;
};
