// One entry of a scan result: a name and a size in bytes. A node is a folder
// exactly when isContainer() is true; asContainer() then gives its folder operations.
//
// Threading: one thread at a time may change a tree; once nobody changes it, any
// number of threads may read it at once.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "scan/VNTFileIdentity.h"
#include "scan/VNTNumber.h"

class VNTFileContainer;
class VNTTreeStorage;

// Nodes are not made with new: they live in the arena of the tree that holds
// them (VNTTreeStorage) and go away with it, all at once. There is no virtual
// function; a flag byte tells a file from a folder.
//
// Memory layout of a file node (byte-aligned, 10 bytes plus the name):
//
//   offset  0  size         8 bytes, unaligned (read and written with memcpy)
//   offset  8  nameLength   1 byte, the inline name's length
//   offset  9  flags        1 byte: container, long name, size pending (while scanning)
//   offset 10  name         nameLength bytes, no terminating NUL
//
// A folder node puts its own fields after these 10 bytes and its name after
// those (VNTFileContainer.h). A name longer than 255 bytes, or a renamed node
// whose new name does not fit where the old one was, keeps its name in the
// tree's side table instead ("long name").
class VNTFileItem {
public:
    VNTFileItem(const VNTFileItem&) = delete;
    VNTFileItem& operator=(const VNTFileItem&) = delete;

    // A lone file node in a tree of its own.
    static std::shared_ptr<VNTFileItem> make(std::string_view name = "Empty Item", uint64_t size = 0);

    // The exact bytes the listing gave (not checked for UTF-8, may hold any byte but '/').
    std::string_view itemName() const;
    void setItemName(std::string_view name);

    uint64_t itemSize() const
    {
        uint64_t value;
        std::memcpy(&value, size_, sizeof value);
        return value;
    }
    void setItemSize(uint64_t size);

    bool isContainer() const { return (flags_ & kContainerFlag) != 0; }
    VNTFileContainer* asContainer();
    const VNTFileContainer* asContainer() const;

    // The file's device, inode and link count when the tree counts it as one
    // link of several (kept for files only); nullptr otherwise.
    const VNTFileIdentity* fileIdentity() const;
    void setFileIdentity(const VNTFileIdentity& identity);

    // A file node that stands for several small files gathered together when
    // the tree was pruned: its name is "N smaller files", its size their total.
    bool isGathered() const { return (flags_ & kGatheredFlag) != 0; }
    // How many files it stands for: N for a gathered node, else 1.
    uint64_t fileCount() const;
    static std::string gatheredName(uint64_t count);
    // Makes this file node a gathered one of `count` files, if it is named so.
    bool markGathered(uint64_t count);

    // A folder that the scan could not open or list: its contents are not
    // known (it is empty in the tree), which is not the same as empty.
    bool isUnreadable() const { return (flags_ & kUnreadableFlag) != 0; }
    void markUnreadable() { flags_ |= kUnreadableFlag; }

    // "ITEM <name> size:<size text>" for a file; a folder describes its whole subtree.
    std::string description() const;

    // The size text of the scan tree: "--" for the marker -1, every byte
    // count in units (VNTSizeText).
    static std::string buildString(const VNTNumber& number);

protected:
    static constexpr uint8_t kContainerFlag = 1;
    static constexpr uint8_t kLongNameFlag = 2;
    static constexpr uint8_t kSizePendingFlag = 4; // the scanner reads this file's size later
    static constexpr uint8_t kIdentityFlag = 8;    // the tree's side table holds its identity
    static constexpr uint8_t kGatheredFlag = 16;   // "N smaller files"
    static constexpr uint8_t kUnreadableFlag = 64; // isUnreadable()

    VNTFileItem(uint64_t size, uint8_t flags) : nameLength_(0), flags_(flags) { storeSize(size); }
    ~VNTFileItem() = default;

    void storeSize(uint64_t size) { std::memcpy(size_, &size, sizeof size); }
    // Where the inline name starts: right after the node's fixed fields.
    const char* inlineName() const;
    VNTTreeStorage& storage() const;

private:
    friend class VNTTreeStorage;
    friend class VNTScanWalker;
    friend class VNTFileContainer;

    unsigned char size_[8];
    uint8_t nameLength_;
    uint8_t flags_;
};

static_assert(sizeof(VNTFileItem) == 10, "file nodes must stay 10 bytes plus their name");
static_assert(alignof(VNTFileItem) == 1, "file nodes are packed without padding");
