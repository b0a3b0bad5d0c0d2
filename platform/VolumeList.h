// The mounted volumes as the drive list shows them: the mount table filtered
// by VolumeRules, each with its name, sizes, kind and flags. Reading blocks
// (the disk service's answer, statvfs), each step for a bounded time, so it
// runs on a background thread; any thread may call it.
#pragma once

#include "platform/MountTable.h"
#include "platform/UDisks2Client.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

struct VolumeInfo {
    std::string name;             // label, the system's name for "/", or the last component
    std::string mountPoint;       // bytes
    std::string fileSystemType;   // "ext4", "fuse.sshfs"
    uint64_t total = 0;
    uint64_t free = 0;            // available to the user (f_bavail)
    int64_t reserved = 0;         // free blocks kept for root (VolumeSize::reserved)
    bool readable = false;        // false: the sizes could not be read in time
    bool removable = false;
    bool unmountable = false;
};

class VolumeList {
public:
    VolumeList() = delete;

    struct Options {
        std::string mountInfoPath = MountTable::kSelfMountInfo;
        std::string home;                          // the user's home folder; empty for none
        std::string osReleasePath = "/etc/os-release";
        std::string byLabelFolder = "/dev/disk/by-label";
        std::chrono::milliseconds sizeDeadline{2000};
        int udisksTimeoutMs = 2000;
        bool askUDisks2 = true;
        uid_t uid = 0;                             // the user whose FUSE mounts can be unmounted
    };
    // Options for this process: $HOME, the real user id, the system's files.
    static Options defaultOptions();

    // Reads the table, the disk service and the sizes.
    static std::vector<VolumeInfo> scan(const Options& options);
    // The same from a table and a snapshot already read; sizes still come from
    // statvfs (VolumeSizeReader).
    static std::vector<VolumeInfo> build(const std::vector<MountEntry>& mounts, const UDisks2Snapshot& udisks,
                                         const Options& options);

    // Whether the user may unmount a mount without the disk service: a FUSE
    // mount whose user_id is `uid`.
    static bool isUserFuseMount(const MountEntry& mount, uid_t uid);
    // The mount at `mountPoint` in the table, the last one when stacked.
    static const MountEntry* findMount(const std::vector<MountEntry>& mounts, const std::string& mountPoint);
};
