// Who a file is on its file system: its device and inode, how many links it
// has, and the size of the one inode behind those links. A tree that counts a
// file of several links once keeps this for each of them: one link holds the
// size, the others 0, and each still says which file it is, so exports and
// later passes over the tree count it once too.
#pragma once

#include <cstdint>

struct VNTFileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t linkCount = 0;
    uint64_t size = 0; // the inode's size in the tree's measure, counted on one link only

    bool operator==(const VNTFileIdentity&) const = default;
};
