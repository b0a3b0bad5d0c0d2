#include "scan/VNTHardLinkShares.h"

#include "scan/VNTFileIdentity.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

struct FileKey {
    uint64_t device;
    uint64_t inode;
    bool operator==(const FileKey&) const = default;
};

struct FileKeyHash {
    std::size_t operator()(const FileKey& key) const noexcept
    {
        return std::hash<uint64_t>()(key.inode * 0x9E3779B97F4A7C15ull ^ key.device);
    }
};

// One file of several links as seen inside the folder.
struct Seen {
    uint64_t linksInside = 0;
    uint64_t linkCount = 0;
    uint64_t size = 0;      // the inode's size
    uint64_t heldInside = 0; // what its links inside carry of it in the tree's totals
};

} // namespace

VNTHardLinkShares VNTHardLinkShares::of(const VNTFileContainer& folder)
{
    VNTHardLinkShares shares;
    const uint64_t total = folder.valueOfSubitems();
    shares.tree = total;
    shares.unique = total;
    if (folder.sizeMeasure() != VNTSizeMeasure::DiskUsage)
        return shares;

    std::unordered_map<FileKey, Seen, FileKeyHash> seen;
    std::vector<const VNTFileContainer*> pending{&folder};
    while (!pending.empty()) {
        const VNTFileContainer* level = pending.back();
        pending.pop_back();
        for (const VNTFileItem* child : level->subitems()) {
            if (const VNTFileContainer* sub = child->asContainer()) {
                pending.push_back(sub);
                continue;
            }
            const VNTFileIdentity* identity = child->fileIdentity();
            if (!identity)
                continue;
            Seen& file = seen[FileKey{identity->device, identity->inode}];
            ++file.linksInside;
            file.linkCount = identity->linkCount;
            file.size = identity->size;
            file.heldInside += child->itemSize();
        }
    }
    for (const auto& [key, file] : seen) {
        (void)key;
        // A link count of 0 is not known: the links found are taken as all.
        const bool outside = file.linkCount > file.linksInside;
        // The tree holds the whole file once, wherever its size is carried.
        shares.tree += file.size - std::min(file.size, file.heldInside);
        if (outside) {
            shares.linkedElsewhere = true;
            shares.unique -= std::min(shares.unique, file.heldInside);
        }
    }
    return shares;
}
