// The tables behind the drive list's choices.

#include "platform/VolumeRules.h"

#include <array>

namespace {

using TypeClass = VolumeRules::TypeClass;

// File-system types by class. Matching is exact, except that an entry ending
// in "*" matches every type that starts with what precedes it.
constexpr std::array kTypeRules = {
    VolumeRules::TypeRule{"proc", TypeClass::System, "the kernel's process table"},
    VolumeRules::TypeRule{"sysfs", TypeClass::System, "the kernel's device tree"},
    VolumeRules::TypeRule{"devtmpfs", TypeClass::System, "device nodes"},
    VolumeRules::TypeRule{"devpts", TypeClass::System, "terminals"},
    VolumeRules::TypeRule{"cgroup*", TypeClass::System, "control groups (cgroup, cgroup2)"},
    VolumeRules::TypeRule{"debugfs", TypeClass::System, "kernel debugging"},
    VolumeRules::TypeRule{"tracefs", TypeClass::System, "kernel tracing"},
    VolumeRules::TypeRule{"securityfs", TypeClass::System, "security modules"},
    VolumeRules::TypeRule{"selinuxfs", TypeClass::System, "security modules"},
    VolumeRules::TypeRule{"bpf", TypeClass::System, "kernel programs"},
    VolumeRules::TypeRule{"efivarfs", TypeClass::System, "firmware variables"},
    VolumeRules::TypeRule{"pstore", TypeClass::System, "kernel crash records"},
    VolumeRules::TypeRule{"configfs", TypeClass::System, "kernel objects"},
    VolumeRules::TypeRule{"mqueue", TypeClass::System, "message queues"},
    VolumeRules::TypeRule{"hugetlbfs", TypeClass::System, "large memory pages"},
    VolumeRules::TypeRule{"autofs", TypeClass::System, "a mount trigger: the real mount is listed once made"},
    VolumeRules::TypeRule{"binfmt_misc", TypeClass::System, "program formats"},
    VolumeRules::TypeRule{"fusectl", TypeClass::System, "FUSE control"},
    VolumeRules::TypeRule{"nsfs", TypeClass::System, "namespaces"},
    VolumeRules::TypeRule{"rpc_pipefs", TypeClass::System, "NFS plumbing"},
    VolumeRules::TypeRule{"nfsd", TypeClass::System, "NFS server plumbing"},
    VolumeRules::TypeRule{"overlay", TypeClass::System, "a container's layered root"},
    VolumeRules::TypeRule{"squashfs", TypeClass::System, "a read-only package image (snaps)"},
    VolumeRules::TypeRule{"fuse.gvfsd-fuse", TypeClass::System, "the desktop's own view of its shares"},
    VolumeRules::TypeRule{"fuse.portal", TypeClass::System, "the desktop portal's document store"},
    VolumeRules::TypeRule{"fuse.snapfuse", TypeClass::System, "a read-only package image (snaps)"},
    VolumeRules::TypeRule{"fuse.lxcfs", TypeClass::System, "a container's view of /proc"},
    VolumeRules::TypeRule{"nfs", TypeClass::Network, "NFS share"},
    VolumeRules::TypeRule{"nfs4", TypeClass::Network, "NFS share"},
    VolumeRules::TypeRule{"cifs", TypeClass::Network, "SMB share"},
    VolumeRules::TypeRule{"smb3", TypeClass::Network, "SMB share"},
    VolumeRules::TypeRule{"smbfs", TypeClass::Network, "SMB share"},
    VolumeRules::TypeRule{"9p", TypeClass::Network, "a host's folder shared into a virtual machine"},
    VolumeRules::TypeRule{"ceph", TypeClass::Network, "Ceph share"},
    VolumeRules::TypeRule{"fuse.ceph", TypeClass::Network, "Ceph share"},
    VolumeRules::TypeRule{"afs", TypeClass::Network, "AFS share"},
    VolumeRules::TypeRule{"davfs", TypeClass::Network, "WebDAV share"},
    VolumeRules::TypeRule{"fuse.davfs2", TypeClass::Network, "WebDAV share"},
    VolumeRules::TypeRule{"fuse.sshfs", TypeClass::Network, "a folder over SSH"},
    VolumeRules::TypeRule{"fuse.rclone", TypeClass::Network, "a cloud store"},
    VolumeRules::TypeRule{"glusterfs", TypeClass::Network, "Gluster share"},
    VolumeRules::TypeRule{"fuse.glusterfs", TypeClass::Network, "Gluster share"},
    VolumeRules::TypeRule{"lustre", TypeClass::Network, "Lustre share"},
};

// Places, first match wins: the system's own folders are not volumes of the
// user's, except where the desktop mounts removable media.
struct PlaceRule {
    std::string_view folder;
    // True does not list the mount by itself; it only ends the search for a hiding place, and
    // decide() goes on to its later rules.
    bool listed;
    const char* reason;
};
// /run/media has to stand before /run: a stick at /run/media/user/STICK lies under both, and the
// later entry would hide it.
constexpr std::array kHiddenPlaces = {
    PlaceRule{"/run/media", true, "the desktop mounts removable media here"},
    PlaceRule{"/proc", false, "the kernel's process view"},
    PlaceRule{"/sys", false, "the kernel's device view"},
    PlaceRule{"/dev", false, "device nodes"},
    PlaceRule{"/etc", false, "a container's configuration files"},
    PlaceRule{"/boot", false, "the system's start-up partitions (/boot, /boot/efi)"},
    PlaceRule{"/run", false, "the system's run-time state"},
};
// Here a mount is listed even without a device or a network type, for instance a FUSE type the
// table does not know.
constexpr std::array<std::string_view, 3> kUserPlaces = {"/media", "/run/media", "/mnt"};

// "cgroup*" compares the first 6 characters, so "cgroup" and "cgroup2" match. A shorter type is no
// problem, as substr() stops at its end: "cgro" simply differs.
bool matchesType(std::string_view pattern, std::string_view type)
{
    if (!pattern.empty() && pattern.back() == '*')
        return type.substr(0, pattern.size() - 1) == pattern.substr(0, pattern.size() - 1);
    return pattern == type;
}

} // namespace

// The first matching rule decides. A type not in the table, such as "ext4", is Ordinary, so a new
// system or network type has to be added there to be treated as one.
VolumeRules::TypeClass VolumeRules::classOfType(std::string_view fileSystemType)
{
    for (const TypeRule& rule : kTypeRules) {
        if (matchesType(rule.type, fileSystemType))
            return rule.typeClass;
    }
    return TypeClass::Ordinary;
}

// Compares whole path components, not just characters: "/run/media" is under "/run", but
// "/running" is not, because the character after the prefix is "n". A folder counts as under
// itself. The paths are compared as text, with no links or ".." resolved.
bool VolumeRules::isUnder(std::string_view path, std::string_view folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    // The general test below would look for a slash at index 1 and so reject "/usr"; the root
    // therefore needs its own answer.
    if (folder == "/")
        return !path.empty() && path.front() == '/';
    if (path.substr(0, folder.size()) != folder)
        return false;
    // The prefix has matched, so a path of a different length is longer and the index is within
    // it.
    return path.size() == folder.size() || path[folder.size()] == '/';
}

bool VolumeRules::isInRemovableMediaPlace(std::string_view mountPoint)
{
    return isUnder(mountPoint, "/media") || isUnder(mountPoint, "/run/media");
}

// The first rule that applies decides, so their order is part of the result. System types come
// before the device test, which would otherwise list a snap's squashfs image mounted from
// /dev/loop0. The hidden places come before it too, or /boot/efi on /dev/sda1 would appear.
VolumeRules::Decision VolumeRules::decide(const MountEntry& mount, std::string_view home)
{
    const std::string_view point = mount.mountPoint;
    // Comes first because a container's root has type "overlay", which the next loop would hide.
    if (point == "/")
        return {true, "the system's own disk"};
    // Walks the table itself instead of calling classOfType(), because the matching rule's reason
    // is wanted as well.
    for (const TypeRule& rule : kTypeRules) {
        if (rule.typeClass == TypeClass::System && matchesType(rule.type, mount.fileSystemType))
            return {false, rule.reason};
    }
    for (const PlaceRule& place : kHiddenPlaces) {
        if (isUnder(point, place.folder)) {
            if (!place.listed)
                return {false, place.reason};
            // Only the first matching place counts; going on from /run/media would reach /run and
            // hide the mount.
            break;
        }
    }
    if (mount.source.rfind("/dev/", 0) == 0)
        return {true, "a file system on a block device"};
    // The source of a ZFS mount is a dataset name such as "tank/data", not a path under /dev, so
    // the device test misses it.
    if (mount.fileSystemType == "zfs")
        return {true, "a ZFS dataset"};
    if (isNetworkType(mount.fileSystemType))
        return {true, "a network share"};
    for (std::string_view place : kUserPlaces) {
        if (isUnder(point, place))
            return {true, "mounted in a place for the user's volumes"};
    }
    // Both exclusions are needed: isUnder() accepts any absolute path for an empty folder as well
    // as for "/", so a process without a home folder would list every mount left over.
    if (!home.empty() && home != "/" && isUnder(point, home))
        return {true, "mounted in the user's home folder"};
    return {false, "no device, no share, and not in a place of the user's (a tmpfs in /tmp, say)"};
}

// modelTypeNameForFileSystem() switches on these numbers, so the two must change together. Types
// outside the first three groups, "ext4" or "ntfs" among them, give 3.
int32_t VolumeRules::diskTypeForFileSystem(std::string_view type)
{
    if (type == "hfs" || type == "hfsplus")
        return 0;
    if (isNetworkType(type))
        return 1;
    if (type == "vfat" || type == "msdos" || type == "exfat")
        return 2;
    return 3;
}

// Kinds 0 to 2 each give one fixed name: "hfsplus" becomes "hfs", "nfs4" becomes "afpfs" and
// "vfat" becomes "msdos". Kind 3 keeps its own name, so "ext4" stays "ext4", while a type really
// called "afpfs" is not in the network table, lands in kind 3 and becomes "other".
std::string VolumeRules::modelTypeNameForFileSystem(std::string_view type)
{
    switch (diskTypeForFileSystem(type)) {
    case 0: return "hfs";
    case 1: return "afpfs";
    case 2: return "msdos";
    default: break;
    }
    // A kind-3 name must not be one the model maps to another kind.
    if (type == "hfs" || type == "afpfs" || type == "msdos")
        return "other";
    return std::string(type);
}

const char* VolumeRules::iconNameFor(std::string_view type, bool removable)
{
    if (type == "iso9660" || type == "udf")
        return "media-optical";
    if (removable)
        return "drive-removable-media";
    if (isNetworkType(type))
        return "folder-remote";
    return "drive-harddisk";
}

// "/media/user/STICK/" gives "STICK". The root and an empty path both give "/", so the name is
// never empty.
std::string VolumeRules::lastComponent(std::string_view mountPoint)
{
    while (mountPoint.size() > 1 && mountPoint.back() == '/')
        mountPoint.remove_suffix(1);
    if (mountPoint == "/" || mountPoint.empty())
        return "/";
    const std::size_t slash = mountPoint.rfind('/');
    return std::string(slash == std::string_view::npos ? mountPoint : mountPoint.substr(slash + 1));
}

// Takes the first line that starts with NAME=, even if its value is empty; PRETTY_NAME= does not
// match, as the test is made at the start of the line. NAME="Debian GNU/Linux" gives Debian
// GNU/Linux, and a text without such a line gives an empty string.
std::string VolumeRules::osReleaseName(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // On a last line without a newline, npos + 1 would wrap to 0, remove nothing and loop for
        // ever; taking the whole size empties the text instead.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (line.substr(0, 5) != "NAME=")
            continue;
        line.remove_prefix(5);
        std::string value;
        if (!line.empty() && (line.front() == '"' || line.front() == '\'')) {
            const char quote = line.front();
            // Stops at the matching quote, or at the end of the line if it is missing; what
            // follows the closing quote is ignored.
            for (std::size_t i = 1; i < line.size() && line[i] != quote; ++i) {
                // As in a shell, a backslash escapes only within double quotes: \" there gives a
                // plain quote character. A backslash at the very end of the line has nothing to
                // escape and is kept.
                if (line[i] == '\\' && quote == '"' && i + 1 < line.size())
                    ++i;
                value.push_back(line[i]);
            }
        } else {
            value = std::string(line);
        }
        return value;
    }
    return {};
}

// udev writes characters it does not allow in a link name as \xNN, one for each byte.
// "My\x20Stick" gives 2 * 16 + 0 = 32, a space. A UTF-8 character comes as several escapes,
// \xc3\xa9 as the bytes 195 and 169, which together are one letter again.
std::string VolumeRules::decodeUdevLabel(std::string_view name)
{
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // The length test comes first, so the three characters after the backslash exist before
        // they are read. An incomplete or malformed escape is copied unchanged.
        if (name[i] == '\\' && name.size() - i >= 4 && name[i + 1] == 'x' && hex(name[i + 2]) >= 0 &&
            hex(name[i + 3]) >= 0) {
            out.push_back(static_cast<char>(hex(name[i + 2]) * 16 + hex(name[i + 3])));
            // With the loop's own increment this passes the four characters of the escape.
            i += 3;
            continue;
        }
        out.push_back(name[i]);
    }
    return out;
}
