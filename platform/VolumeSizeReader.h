// File-system sizes (statvfs) of many mount points with a deadline for each,
// so that a share whose server no longer answers costs the caller two seconds
// instead of minutes. A query that misses its deadline is left to finish on
// its own thread, and the mount point gets no second query while it is still
// stuck. Any thread; the calls block for at most the deadlines of the mount
// points they read.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct VolumeSize {
    enum class State {
        Read,        // total and free hold the file system's numbers
        Unreadable,  // statvfs failed, missed its deadline, or is still stuck from before
        Gone,        // the mount point no longer exists
    };
    State state = State::Unreadable;
    uint64_t total = 0;     // f_blocks * f_frsize
    uint64_t free = 0;      // f_bavail * f_frsize: what the user may still write
    // (f_bfree - f_bavail) * f_frsize: free, but kept for root, so neither
    // used nor free. Negative on the odd network file system that offers
    // more than it has free; used is total - free - reserved either way.
    int64_t reserved = 0;
};

class VolumeSizeReader {
public:
    VolumeSizeReader() = delete;

    // What reads one mount point; statvfs by default. Tests put a slow or
    // failing one here. An empty function puts back the default.
    using Query = std::function<VolumeSize(const std::string& mountPoint)>;
    static void setQuery(Query query);

    // One answer per mount point, in order.
    static std::vector<VolumeSize> read(const std::vector<std::string>& mountPoints,
                                        std::chrono::milliseconds deadline);

    // statvfs of one mount point, waiting as long as it takes.
    static VolumeSize statvfsOf(const std::string& mountPoint);
    // The sizes of statvfs's f_blocks, f_bfree, f_bavail and f_frsize.
    static VolumeSize fromStatvfs(uint64_t blocks, uint64_t freeBlocks, uint64_t availableBlocks, uint64_t fragmentSize);
    // How many mount points have a query still stuck past its deadline.
    static int stuckCount();
};
