// One row of the drive table: a mounted volume's name, path, sizes as numbers
// and as text, whether it can be ejected or unmounted, and its file-system kind.
// Everything the platform knows of the volume is passed in as plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "drives/TALVENDiskObject.h"
#include "scan/VNTNumber.h"

class TALVENDriveObject : public TALVENDiskObject {
public:
    // File-system kinds, as diskType holds them.
    enum : int32_t { kDiskTypeHFS = 0, kDiskTypeAFP = 1, kDiskTypeMSDOS = 2, kDiskTypeOther = 3 };

    // Both flags false and diskType 0; the three texts are made here, once.
    TALVENDriveObject(std::string name, std::string fullPath, VNTNumber total, VNTNumber free, VNTNumber used);
    // The same, with the flags and the kind from the file-system type name.
    TALVENDriveObject(std::string name, std::string fullPath, VNTNumber total, VNTNumber free, VNTNumber used,
                      bool removable, bool unmountable, std::optional<std::string_view> fileSystemType);

    // "hfs" 0, "afpfs" 1, "msdos" 2, exactly; any other name, or none, 3.
    static int32_t diskTypeForName(std::optional<std::string_view> fileSystemType);

    // The used fraction used / (used + free) in double precision, as df's
    // Use% (before its rounding up): blocks that are free but kept for root
    // are neither. Sizes of 0 are not guarded: the fraction is then not a
    // number.
    VNTNumber sizeAsPercent() const;

    // "Disk", "FullPath", "SizeTotalAsString", "SizeFreeAsString",
    // "SizeTotal", "SizeFree", "SizeUsed" (the used fraction, not diskUsed),
    // "DiskType".
    std::optional<TALVENRowValue> valueForKey(std::string_view key) const override;

    bool isRemoveable() const { return isRemoveable_; }
    void setIsRemoveable(bool v) { isRemoveable_ = v; }
    bool isUnmountable() const { return isUnmountable_; }
    void setIsUnmountable(bool v) { isUnmountable_ = v; }
    int32_t diskType() const { return diskType_; }
    void setDiskType(int32_t v) { diskType_ = v; }
    const std::string& diskName() const { return diskName_; }
    void setDiskName(std::string v) { diskName_ = std::move(v); }
    const std::string& diskFullPath() const { return diskFullPath_; }
    void setDiskFullPath(std::string v) { diskFullPath_ = std::move(v); }
    // Replacing a size does not remake its text.
    const VNTNumber& diskTotal() const { return diskTotal_; }
    void setDiskTotal(VNTNumber v) { diskTotal_ = v; }
    const VNTNumber& diskFree() const { return diskFree_; }
    void setDiskFree(VNTNumber v) { diskFree_ = v; }
    const VNTNumber& diskUsed() const { return diskUsed_; }
    void setDiskUsed(VNTNumber v) { diskUsed_ = v; }
    // The file system's own type name ("ext4", "fuse.sshfs"), which diskType
    // only sorts into four kinds; empty when not known.
    const std::string& fileSystemTypeName() const { return fileSystemTypeName_; }
    void setFileSystemTypeName(std::string v) { fileSystemTypeName_ = std::move(v); }
    const std::string& diskTotalAsString() const { return diskTotalAsString_; }
    void setDiskTotalAsString(std::string v) { diskTotalAsString_ = std::move(v); }
    const std::string& diskFreeAsString() const { return diskFreeAsString_; }
    void setDiskFreeAsString(std::string v) { diskFreeAsString_ = std::move(v); }
    const std::string& diskUsedAsString() const { return diskUsedAsString_; }
    void setDiskUsedAsString(std::string v) { diskUsedAsString_ = std::move(v); }

private:
    bool isRemoveable_ = false;
    bool isUnmountable_ = false;
    int32_t diskType_ = 0;
    std::string diskName_;
    std::string diskFullPath_;
    VNTNumber diskTotal_;
    VNTNumber diskFree_;
    VNTNumber diskUsed_;
    std::string diskTotalAsString_;
    std::string diskFreeAsString_;
    std::string diskUsedAsString_;
    std::string fileSystemTypeName_;
};
