// A small read-only FUSE file system served by a thread of the test: it holds
// names longer than 255 bytes, which FUSE and network file systems can give
// but the local ones refuse, entries whose listing gives no type, pipes,
// sockets and devices with any size, and folders whose listing waits until
// the test lets it go (so a scan cannot end before the test has acted).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantory::test {

class FuseNameTree {
public:
    struct Entry {
        std::string path; // relative, "/" between names; a folder comes before what it holds
        uint64_t size = 0;
        bool folder = false;
        // The file type bits of anything but a folder or a regular file
        // (S_IFIFO, S_IFSOCK, S_IFCHR, S_IFBLK); 0 for those two.
        uint32_t type = 0;
        // Listed with DT_UNKNOWN: the reader must ask for the attributes.
        bool unknownInListing = false;
        // A folder whose first listing is answered only by releaseHeld().
        bool held = false;
    };

    // Mounts the entries on a fresh folder; mounted() says whether that worked
    // (it needs /dev/fuse and the right to mount).
    explicit FuseNameTree(const std::vector<Entry>& entries);
    ~FuseNameTree();
    FuseNameTree(const FuseNameTree&) = delete;
    FuseNameTree& operator=(const FuseNameTree&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& path() const { return path_; }

    // Waits until a listing of a held folder has been asked for and is
    // waiting; false when none came within the time.
    bool waitUntilHeld(std::chrono::milliseconds timeout);
    // Answers the waiting listings and every later one at once. The
    // destructor does it too, so that nothing stays blocked.
    void releaseHeld();
    // The held listings that releaseHeld() has answered so far.
    int releasedCount() const { return releasedCount_.load(); }

private:
    struct Node {
        uint64_t parent;
        std::string name;
        uint64_t size;
        bool folder;
        uint32_t type;
        bool unknownInListing;
        bool held;
        std::vector<uint64_t> children;
    };
    struct PendingListing {
        uint64_t unique;
        uint64_t node;
        uint64_t offset;
        uint32_t size;
    };

    void serve();
    void reply(uint64_t unique, int error, const void* body, std::size_t size);
    void replyListing(uint64_t unique, uint64_t node, uint64_t offset, uint32_t size);

    std::vector<Node> nodes_; // node id n is nodes_[n - 1]; 1 is the root
    std::string path_;
    int fd_ = -1;
    int releaseFd_ = -1; // an eventfd that wakes the server when the holds go
    bool mounted_ = false;
    std::mutex holdMutex_;
    std::condition_variable holdChanged_;
    bool released_ = false;
    std::atomic<int> releasedCount_{0};
    std::vector<PendingListing> pending_; // served by the server thread only
    std::thread server_;
};

} // namespace vantory::test
