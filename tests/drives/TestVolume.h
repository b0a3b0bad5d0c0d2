// A volume as the drive section's tests and demos list it, with only what
// the section shows set: readable, fixed and staying mounted unless told.
#pragma once

#include "platform/VolumeList.h"

#include <cstdint>
#include <string>

namespace vantory::test {

inline VolumeInfo volume(const std::string& name, const std::string& mountPoint, uint64_t total, uint64_t free,
                         const std::string& type = "ext4", bool removable = false, bool unmountable = false,
                         bool readable = true)
{
    VolumeInfo v;
    v.name = name;
    v.mountPoint = mountPoint;
    v.fileSystemType = type;
    v.total = total;
    v.free = free;
    v.readable = readable;
    v.removable = removable;
    v.unmountable = unmountable;
    return v;
}

} // namespace vantory::test
