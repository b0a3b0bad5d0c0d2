// File-node operations shared by files and folders: names, sizes and texts.
#include "scan/VNTFileItem.h"

#include <cinttypes>
#include <cstdio>
#include <utility>
#include <vector>

#include "scan/VNTFileContainer.h"
#include "scan/VNTSizeText.h"
#include "scan/VNTTreeStorage.h"

// Gives the nodes of a scan tree their names, sizes, marks and text form. The flag byte decides
// where a value is read: a short name lies straight after the node's fixed fields, while a long
// name or a file identity comes from the side table of the tree's storage, looked up from the
// node's address. A gathered node keeps its count in its name, which markGathered checks and
// fileCount reads back.
std::shared_ptr<VNTFileItem> VNTFileItem::make(std::string_view name, uint64_t size)
{
    auto storage = std::make_shared<VNTTreeStorage>();
    VNTFileItem* item = VNTTreeStorage::makeItem(storage->mainArena(), name, size);
    // The returned pointer owns the storage but points at the node, so the whole arena lives as
    // long as the caller holds its lone item.
    return std::shared_ptr<VNTFileItem>(std::move(storage), item);
}

VNTTreeStorage& VNTFileItem::storage() const
{
    return VNTTreeStorage::of(this);
}

const char* VNTFileItem::inlineName() const
{
    // A folder has more fixed fields before its name, so the offset follows the container flag,
    // not the static type of this.
    const std::size_t header = isContainer() ? sizeof(VNTFileContainer) : sizeof(VNTFileItem);
    return reinterpret_cast<const char*>(this) + header;
}

std::string_view VNTFileItem::itemName() const
{
    if (flags_ & kLongNameFlag)
        return storage().longName(this);
    return std::string_view(inlineName(), nameLength_);
}

void VNTFileItem::setItemName(std::string_view name)
{
    // The inline room is what the first name took; a longer name moves to the side table.
    if (!(flags_ & kLongNameFlag) && name.size() <= nameLength_) {
        std::memcpy(const_cast<char*>(inlineName()), name.data(), name.size());
        // The cast loses nothing, as the size was at most nameLength_. The shorter length is the
        // new limit: after "report" becomes "log", a five-byte name goes to the side table.
        nameLength_ = static_cast<uint8_t>(name.size());
        return;
    }
    // This function does not clear the flag again, so later names go to the side table too,
    // however short.
    flags_ |= kLongNameFlag;
    storage().setLongName(this, name);
}

void VNTFileItem::setItemSize(uint64_t size)
{
    storeSize(size);
    storage().noteChange();
}

const VNTFileIdentity* VNTFileItem::fileIdentity() const
{
    return (flags_ & kIdentityFlag) ? storage().fileIdentity(this) : nullptr;
}

void VNTFileItem::setFileIdentity(const VNTFileIdentity& identity)
{
    if (isContainer())
        return;
    storage().setFileIdentity(this, identity);
    flags_ |= kIdentityFlag;
}

uint64_t VNTFileItem::fileCount() const
{
    if (!isGathered())
        return 1;
    uint64_t count = 0;
    for (const char c : itemName()) {
        if (c < '0' || c > '9')
            break;
        // "120 smaller files" gives 1, 12, 120 and stops at the space.
        count = count * 10 + uint64_t(c - '0');
    }
    return count;
}

std::string VNTFileItem::gatheredName(uint64_t count)
{
    return std::to_string(count) + " smaller files";
}

bool VNTFileItem::markGathered(uint64_t count)
{
    // The node has no other record of the count, so a name that does not state it exactly is
    // refused.
    if (isContainer() || itemName() != gatheredName(count))
        return false;
    flags_ |= kGatheredFlag;
    return true;
}

VNTFileContainer* VNTFileItem::asContainer()
{
    return isContainer() ? static_cast<VNTFileContainer*>(this) : nullptr;
}

const VNTFileContainer* VNTFileItem::asContainer() const
{
    return isContainer() ? static_cast<const VNTFileContainer*>(this) : nullptr;
}

std::string VNTFileItem::buildString(const VNTNumber& number)
{
    return VNTSizeText(number, kVNTRowSizeMarkers);
}

namespace {

// A folder's line ends with a newline here and a file's does not, so description() returns a lone
// file's text without one and adds it for children.
void appendHeadLine(std::string& out, const VNTFileItem& item)
{
    out += "ITEM ";
    out += item.itemName();
    if (const VNTFileContainer* container = item.asContainer()) {
        char size[32];
        std::snprintf(size, sizeof size, "%" PRIu64, item.itemSize());
        out += " size:";
        out += size;
        out += ", total: ";
        out += VNTFileItem::buildString(VNTNumber::fromUnsigned(container->valueOfSubitems()));
        out += '\n';
    } else {
        out += " size:";
        out += VNTFileItem::buildString(VNTNumber::fromUnsigned(item.itemSize()));
    }
}

} // namespace

std::string VNTFileItem::description() const
{
    // Written with an explicit stack: scan trees can be thousands of levels deep.
    std::string out;
    appendHeadLine(out, *this);
    if (!isContainer())
        return out;
    std::vector<std::pair<const VNTFileContainer*, std::size_t>> stack;
    stack.emplace_back(asContainer(), 0);
    while (!stack.empty()) {
        // These are references into the vector, so next must be advanced before the emplace_back
        // below, which may move the pairs.
        auto& [container, next] = stack.back();
        VNTSubitems children = container->subitems();
        if (next == children.size()) {
            stack.pop_back();
            if (!stack.empty())
                out += '\n'; // ends the "subitem: " line of the container just described
            continue;
        }
        const VNTFileItem* child = children[next++];
        out += "subitem: ";
        appendHeadLine(out, *child);
        if (const VNTFileContainer* sub = child->asContainer())
            stack.emplace_back(sub, 0);
        else
            out += '\n';
    }
    return out;
}
