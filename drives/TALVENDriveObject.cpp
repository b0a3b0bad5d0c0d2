// The drive table's row: size texts, file-system kind, used fraction, sort keys.

#include "drives/TALVENDriveObject.h"

#include <utility>

// Holds one volume's figures as a table row and answers for them by key. The longer constructor
// runs the shorter one first, which stores the sizes and builds their texts, then adds flags and
// kind. Lookups return stored fields, except that the used share is worked out from total and free
// at each request.
TALVENDriveObject::TALVENDriveObject(std::string name, std::string fullPath, VNTNumber total, VNTNumber free,
                                     VNTNumber used)
    : diskName_(std::move(name))
    , diskFullPath_(std::move(fullPath))
    , diskTotal_(total)
    , diskFree_(free)
    , diskUsed_(used)
    , diskTotalAsString_(buildString(total))
    , diskFreeAsString_(buildString(free))
    , diskUsedAsString_(buildString(used))
{
}

TALVENDriveObject::TALVENDriveObject(std::string name, std::string fullPath, VNTNumber total, VNTNumber free,
                                     VNTNumber used, bool removable, bool unmountable,
                                     std::optional<std::string_view> fileSystemType)
    : TALVENDriveObject(std::move(name), std::move(fullPath), total, free, used)
{
    // A delegating constructor can't also initialise members, so these three are assigned over
    // their defaults.
    isRemoveable_ = removable;
    isUnmountable_ = unmountable;
    diskType_ = diskTypeForName(fileSystemType);
}

int32_t TALVENDriveObject::diskTypeForName(std::optional<std::string_view> fileSystemType)
{
    // Tested first, because dereferencing an empty optional is undefined.
    if (!fileSystemType)
        return kDiskTypeOther;
    if (*fileSystemType == "hfs")
        return kDiskTypeHFS;
    if (*fileSystemType == "afpfs")
        return kDiskTypeAFP;
    if (*fileSystemType == "msdos")
        return kDiskTypeMSDOS;
    return kDiskTypeOther;
}

VNTNumber TALVENDriveObject::sizeAsPercent() const
{
    // Out of what the user can have (used and available), as df and GNOME
    // Disks give it; blocks kept for root count in neither. Without such
    // blocks used + free is the total, and this is (total - free) / total.
    const double used = diskUsed_.doubleValue();
    return VNTNumber::fromDouble(used / (used + diskFree_.doubleValue()));
}

std::optional<TALVENRowValue> TALVENDriveObject::valueForKey(std::string_view key) const
{
    if (key == "Disk")
        return diskName_;
    if (key == "FullPath")
        return diskFullPath_;
    if (key == "SizeTotalAsString")
        return diskTotalAsString_;
    if (key == "SizeFreeAsString")
        return diskFreeAsString_;
    if (key == "SizeTotal")
        return diskTotal_;
    if (key == "SizeFree")
        return diskFree_;
    if (key == "SizeUsed")
        return sizeAsPercent();
    if (key == "DiskType")
        return VNTNumber::fromSigned(diskType_);
    // Keys match exactly, case included; the used size's text has no key.
    return std::nullopt;
}
