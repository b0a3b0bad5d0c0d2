// A folder node of a scan result: its entries in listing order, a plain link to
// the folder above it, and its total, which is cached once the tree is complete.
//
// Threading: each container is appended to by one thread at a time, and nothing
// reads a container while it is appended to; a finished tree may be read, totals
// included, by any number of threads at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "scan/VNTFileItem.h"
#include "scan/VNTSizeMeasure.h"

// The children of a folder, in listing order: size(), operator[], begin/end.
using VNTSubitems = std::span<VNTFileItem* const>;

// Ownership: make() creates a tree (a VNTTreeStorage arena) and its root; the
// returned shared_ptr owns the whole tree. Every node below the root is made
// by appendItem/appendContainer in the root's arena and is owned by the tree;
// the raw pointers they return stay valid while any shared_ptr to the tree
// lives. A level on screen is an aliasing shared_ptr:
// std::shared_ptr<VNTFileContainer>(root, level).
//
// Memory layout of a folder node (8-byte aligned, 56 bytes plus the name):
//
//   offset  0  VNTFileItem fields (size, nameLength, flags), 10 bytes
//   offset 10  identity     6 bytes: who the folder was on its file system
//                           (folderIdentity), in what was padding
//   offset 16  parent       VNTFileContainer*, not owning
//   offset 24  subitems     VNTFileItem**, an array in the arena (or a heap block when large)
//   offset 32  count        uint32_t
//   offset 36  capacity     uint32_t
//   offset 40  total        atomic uint64_t: the cached valueOfSubitems
//   offset 48  totalStamp   atomic uint32_t: the tree's change count the total was made at
//   offset 52  pending      atomic uint32_t: while scanning, its own listing plus the
//                           sub-folders whose walk has not finished
//   offset 56  name         nameLength bytes
class VNTFileContainer : public VNTFileItem {
public:
    static std::shared_ptr<VNTFileContainer> make();
    static std::shared_ptr<VNTFileContainer> make(std::string_view name, uint64_t size);

    VNTSubitems subitems() const { return VNTSubitems(subitems_, count_); }

    // Appends a new child made in this tree's arena and returns it; a new
    // container's parent is this container.
    VNTFileItem* appendItem(std::string_view name, uint64_t size);
    VNTFileContainer* appendContainer(std::string_view name, uint64_t size);
    // Makes room for `count` children in all, so that appending that many
    // allocates nothing more for the list.
    void reserveSubitems(std::size_t count);

    // A 48-bit fingerprint of the folder's device, inode and, where the file
    // system keeps one, birth time; 0 when not known (a tree stored before
    // folders kept it, the root, a folder that could not be opened). The
    // top bit (kIdentityHasBirth) says the birth time is part of it, so a
    // new folder on a freed inode gets another fingerprint.
    uint64_t folderIdentity() const
    {
        uint64_t value = 0;
        std::memcpy(&value, identity_, sizeof identity_);
        return value;
    }
    void setFolderIdentity(uint64_t identity) { std::memcpy(identity_, &identity, sizeof identity_); }
    static constexpr uint64_t kIdentityHasBirth = uint64_t(1) << 47;
    // The fingerprint of those facts: never 0, the birth bit set when
    // `hasBirth`.
    static uint64_t identityOf(uint64_t device, uint64_t inode, bool hasBirth, int64_t birthSeconds,
                               uint32_t birthNanoseconds);

    VNTFileContainer* parentContainer() const { return parent_; }
    void setParentContainer(VNTFileContainer* parent) { parent_ = parent; }

    // The folders that the scan of this whole tree could not read (kept once
    // per tree); nothing when not known.
    std::optional<uint64_t> unreadableFolders() const;
    void setUnreadableFolders(std::optional<uint64_t> count);

    // Own size plus every descendant file's size. The first call after a change
    // walks the subtree (without recursion) and caches every folder's total on
    // the way; after that it costs O(1). A tree made by VNTThreadedScanner has
    // every total cached when the scan ends.
    uint64_t valueOfSubitems() const;

    // What the sizes of this container's whole tree measure (kept once per
    // tree, not per node). FileSize unless set.
    VNTSizeMeasure sizeMeasure() const;
    void setSizeMeasure(VNTSizeMeasure measure);

    // The whole tree's origin and pruning (VNTTreeStorage::scanHost, prunedBelow).
    const std::string& scanHost() const;
    void setScanHost(std::string host);
    uint64_t prunedBelow() const;
    void setPrunedBelow(uint64_t bytes);

    // Appends a file node standing for `count` smaller files of `size` bytes
    // in all, named "N smaller files" (VNTFileItem::isGathered).
    VNTFileItem* appendGathered(uint64_t count, uint64_t size);

private:
    friend class VNTTreeStorage;
    friend class VNTScanWalker;
    friend class VNTThreadedScanner;

    VNTFileContainer(uint64_t size) : VNTFileItem(size, kContainerFlag) {}
    ~VNTFileContainer() = default;

    void growSubitems(std::size_t minimum);
    bool totalIsCurrent(uint32_t stamp) const;

    unsigned char identity_[6] = {};
    VNTFileContainer* parent_ = nullptr;
    VNTFileItem** subitems_ = nullptr;
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
    mutable std::atomic<uint64_t> total_{0};
    mutable std::atomic<uint32_t> totalStamp_{0};
    std::atomic<uint32_t> pending_{0};
};

static_assert(sizeof(VNTFileContainer) == 56, "folder nodes must stay 56 bytes plus their name");
static_assert(alignof(VNTFileContainer) == 8, "folder nodes are 8-byte aligned");
