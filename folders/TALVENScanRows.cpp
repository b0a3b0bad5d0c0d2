// Building, filtering and ordering the rows of a folder level.

#include "folders/TALVENScanRows.h"

namespace {

bool isHidden(std::string_view name)
{
    return !name.empty() && name.front() == '.';
}

} // namespace

bool TALVENScanRows::childGetsRow(std::string_view name, bool isFolder, uint64_t size, uint64_t compareHiddenItem,
                                  uint64_t compareLargeFile)
{
    if (isFolder) {
        if (!isHidden(name))
            return true;
        if (name == ".Trash")
            return true;
        return compareHiddenItem != 0 && size > compareHiddenItem;
    }
    const uint64_t threshold = isHidden(name) ? compareHiddenItem : compareLargeFile;
    return threshold != 0 && size > threshold;
}

TALVENScanRows::Level TALVENScanRows::populate(const VNTFileContainer& level, uint64_t compareHiddenItem,
                                               uint64_t compareLargeFile)
{
    Level result;
    const VNTSubitems children = level.subitems();
    // Most levels show most of their children; reserving for all of them
    // costs little and saves the regrowth of a list of 100,000 rows.
    result.rows.reserve(children.size());
    for (const VNTFileItem* child : children) {
        const VNTFileContainer* folder = child->asContainer();
        const uint64_t size = folder ? folder->valueOfSubitems() : child->itemSize();
        result.exactTotal += size;
        const std::string_view name = child->itemName();
        if (!childGetsRow(name, folder != nullptr, size, compareHiddenItem, compareLargeFile))
            continue;
        result.rows.emplace_back(std::string(name), std::string(name), VNTNumber::fromUnsigned(size),
                                 folder != nullptr);
    }
    sortBySize(result.rows);
    // The float rounding is what the labels and the bars show: a level of
    // 999999999 bytes reads 1.00 GB.
    result.total = static_cast<float>(result.exactTotal);
    return result;
}

void TALVENScanRows::sortBySize(std::vector<TALVENFolderObject>& rows)
{
    TALVENDiskObject::sortRows(rows, "SizeLevel", false);
}

void TALVENScanRows::sortByName(std::vector<TALVENFolderObject>& rows)
{
    TALVENDiskObject::sortRows(rows, "Folder", true);
}

VNTFileContainer* TALVENScanRows::childContainerNamed(const VNTFileContainer& level, std::string_view name)
{
    for (VNTFileItem* child : level.subitems()) {
        if (child->itemName() == name)
            return child->asContainer();
    }
    return nullptr;
}

std::string TALVENScanRows::pathByAppending(const std::optional<std::string>& path, std::string_view name)
{
    if (!path)
        return std::string(name);
    if (*path == "/")
        return "/" + std::string(name);
    return *path + "/" + std::string(name);
}

std::string TALVENScanRows::pathByDeletingLastComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return "/";
    std::string_view parent = path.substr(0, slash);
    while (parent.size() > 1 && parent.back() == '/')
        parent.remove_suffix(1);
    if (parent.empty())
        return "/";
    return std::string(parent);
}
