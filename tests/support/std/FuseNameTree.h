// A small read-only FUSE file system served by a thread of the test: it holds
// names longer than 255 bytes, which FUSE and network file systems can give
// but the local ones refuse, and it can hold the opening of a folder until
// the test lets it go, so that a scan stays at a known point for as long as
// a test needs (a slow or hung network file system, without the timing).
#pragma once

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
    };

    // Mounts the entries on a fresh folder; mounted() says whether that worked
    // (it needs /dev/fuse and the right to mount).
    explicit FuseNameTree(const std::vector<Entry>& entries);
    ~FuseNameTree();
    FuseNameTree(const FuseNameTree&) = delete;
    FuseNameTree& operator=(const FuseNameTree&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& path() const { return path_; }

    // From now on, opening the folder at `folder` (relative, as in the
    // entries) waits until release(); every other request is answered as
    // usual meanwhile. False when there is no such folder.
    bool holdListing(const std::string& folder);
    // Blocks until an opening of the held folder is waiting; false on timeout.
    bool waitUntilHeld(std::chrono::milliseconds timeout);
    // Answers the waiting openings and holds no more. The destructor does it too.
    void release();
    // The openings of the held folder answered by release() so far.
    int releasedCount();

private:
    struct Node {
        uint64_t parent;
        std::string name;
        uint64_t size;
        bool folder;
        std::vector<uint64_t> children;
    };

    void serve();
    void reply(uint64_t unique, int error, const void* body, std::size_t size);
    // True when the opening of `node` is kept back for release().
    bool deferOpening(uint64_t node, uint64_t unique);

    std::vector<Node> nodes_; // node id n is nodes_[n - 1]; 1 is the root
    std::string path_;
    int fd_ = -1;
    bool mounted_ = false;
    std::thread server_;

    std::mutex holdMutex_;
    std::condition_variable holdChanged_;
    uint64_t heldNode_ = 0; // 0: none
    std::vector<uint64_t> heldRequests_;
    int released_ = 0;
};

} // namespace vantory::test
