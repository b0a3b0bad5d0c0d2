// A small read-only FUSE file system served by a thread of the test: it holds
// names longer than 255 bytes, which FUSE and network file systems can give
// but the local ones refuse.
#pragma once

#include <cstdint>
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

    std::vector<Node> nodes_; // node id n is nodes_[n - 1]; 1 is the root
    std::string path_;
    int fd_ = -1;
    bool mounted_ = false;
    std::thread server_;
};

} // namespace vantory::test
