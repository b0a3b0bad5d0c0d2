// Which mounts the drive list shows, and the kind, icon and name each one
// gets: one table of file-system types and one of places, each line with its
// reason. Values only; any thread.
#pragma once

#include "platform/MountTable.h"

#include <cstdint>
#include <string>
#include <string_view>

class VolumeRules {
public:
    VolumeRules() = delete;

    // What a file-system type is, as far as the list cares.
    enum class TypeClass {
        System,    // the kernel's or the desktop's own (proc, overlay, squashfs, gvfs)
        Network,   // a share on another machine (nfs, cifs, sshfs)
        Ordinary,  // anything else: a disk's file system, tmpfs, a FUSE file system
    };
    struct TypeRule {
        std::string_view type;
        TypeClass typeClass;
        const char* reason;
    };
    // The class of a type: its line of the table, else Ordinary. "cgroup*"
    // and "fuse.gvfsd-fuse"-like kin are matched by the table's own entries.
    static TypeClass classOfType(std::string_view fileSystemType);
    static bool isNetworkType(std::string_view fileSystemType) { return classOfType(fileSystemType) == TypeClass::Network; }

    struct Decision {
        bool listed = false;
        const char* reason = "";
    };
    // Whether a mount is a row of the drive list, and why. `home` is the
    // user's home folder (bytes; empty for none).
    static Decision decide(const MountEntry& mount, std::string_view home);

    // True when `path` is `folder` or lies inside it (component-wise).
    static bool isUnder(std::string_view path, std::string_view folder);
    // /media and /run/media, where the desktop mounts what the user plugs in.
    static bool isInRemovableMediaPlace(std::string_view mountPoint);

    // The row's kind, in the drive model's codes: hfs, hfsplus 0; network
    // shares 1; vfat, msdos, exfat 2; anything else 3.
    static int32_t diskTypeForFileSystem(std::string_view fileSystemType);
    // The type name that gives that kind through the drive model's own
    // mapping ("hfs", "afpfs", "msdos"), or the type itself for kind 3.
    static std::string modelTypeNameForFileSystem(std::string_view fileSystemType);

    // The theme icon of a volume, chosen from what is already known and never
    // by asking the mount: drive-removable-media, media-optical,
    // folder-remote or drive-harddisk.
    static const char* iconNameFor(std::string_view fileSystemType, bool removable);

    // The name shown for a mount without a label: the last component of its
    // mount point; "/" gives "/".
    static std::string lastComponent(std::string_view mountPoint);
    // NAME of an os-release file's text (quotes and escapes removed), or
    // empty.
    static std::string osReleaseName(std::string_view osReleaseText);
    // A label as udev writes it in /dev/disk/by-label ("My\x20Stick"), decoded.
    static std::string decodeUdevLabel(std::string_view linkName);
};
