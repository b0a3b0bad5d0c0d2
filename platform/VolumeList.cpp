// Names, sizes and flags of the listed mounts.

#include "platform/VolumeList.h"

#include "platform/VolumeRules.h"
#include "platform/VolumeSizeReader.h"

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

// A file that can't be opened gives an empty string, the same as an empty file, so the caller
// needs no error path: build() then goes on to the next source of a name.
std::string readSmallFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Falls back to the path as given when it can't be resolved, so a lookup still works on the plain
// spelling.
std::string realPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Device path -> label, from udev's links. Read only when the disk service
// gave nothing.
std::map<std::string, std::string> labelsByDevice(const std::string& folder)
{
    std::map<std::string, std::string> labels;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return labels;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // Keyed by the link's target, not the link, because build() looks up the resolved mount
        // source. If two links lead to one device, the one readdir gives last wins.
        labels[realPath(folder + "/" + name)] = VolumeRules::decodeUdevLabel(name);
    }
    ::closedir(dir);
    return labels;
}

} // namespace

VolumeList::Options VolumeList::defaultOptions()
{
    Options options;
    if (const char* home = std::getenv("HOME"))
        options.home = home;
    options.uid = ::getuid();
    return options;
}

bool VolumeList::isUserFuseMount(const MountEntry& mount, uid_t uid)
{
    // rfind with position 0 tests the start only. The dot matters: "fuse.sshfs" passes, while
    // "fusectl", the kernel's control file system, does not.
    if (mount.fileSystemType != "fuse" && mount.fileSystemType.rfind("fuse.", 0) != 0 &&
        mount.fileSystemType != "fuseblk")
        return false;
    const std::optional<std::string> owner = mount.superOption("user_id");
    return owner && *owner == std::to_string(uid);
}

// The result points into `mounts`, so it is valid only while that vector is unchanged; null when
// nothing is mounted there.
const MountEntry* VolumeList::findMount(const std::vector<MountEntry>& mounts, const std::string& mountPoint)
{
    const MountEntry* found = nullptr;
    for (const MountEntry& mount : mounts) {
        if (mount.mountPoint == mountPoint)
            found = &mount;
    }
    return found;
}

std::vector<VolumeInfo> VolumeList::build(const std::vector<MountEntry>& mounts, const UDisks2Snapshot& udisks,
                                          const Options& options)
{
    // Pointers into `mounts`, kept in table order. The points and sizes below follow the same
    // order, so index i means the same mount in all three.
    std::vector<const MountEntry*> listed;
    for (const MountEntry& mount : mounts) {
        if (VolumeRules::decide(mount, options.home).listed)
            listed.push_back(&mount);
    }

    std::vector<std::string> points;
    points.reserve(listed.size());
    for (const MountEntry* mount : listed)
        points.push_back(mount->mountPoint);
    const std::vector<VolumeSize> sizes = VolumeSizeReader::read(points, options.sizeDeadline);

    bool labelsRead = false;
    std::map<std::string, std::string> udevLabels;
    std::vector<VolumeInfo> volumes;
    volumes.reserve(listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const MountEntry& mount = *listed[i];
        // Only a vanished mount point loses its row. An unreadable one stays, with `readable`
        // false and its sizes at zero.
        if (sizes[i].state == VolumeSize::State::Gone)
            continue;
        VolumeInfo volume;
        volume.mountPoint = mount.mountPoint;
        volume.fileSystemType = mount.fileSystemType;
        volume.readable = sizes[i].state == VolumeSize::State::Read;
        volume.total = sizes[i].total;
        volume.free = sizes[i].free;
        volume.reserved = sizes[i].reserved;

        const UDisks2Block* block = udisks.blockForMountPoint(mount.mountPoint);
        if (block) {
            const UDisks2Drive* drive = udisks.driveOf(*block);
            volume.removable = drive && drive->removable;
            // The system hint blocks unmounting except in the removable media places: a hinted
            // disk at /media/usb can be unmounted, one at /data can't. "/" never can.
            volume.unmountable = block->hasFilesystem && mount.mountPoint != "/" &&
                                 (!block->hintSystem || VolumeRules::isInRemovableMediaPlace(mount.mountPoint));
            volume.name = block->label;
        } else {
            volume.unmountable = mount.mountPoint != "/" && isUserFuseMount(mount, options.uid);
        }
        // Reached both without a block and with a block whose label is empty. The link folder is
        // read at most once per build, and not at all when no mount needs it.
        if (volume.name.empty() && mount.source.rfind("/dev/", 0) == 0) {
            if (!labelsRead) {
                udevLabels = labelsByDevice(options.byLabelFolder);
                labelsRead = true;
            }
            if (auto label = udevLabels.find(realPath(mount.source)); label != udevLabels.end())
                volume.name = label->second;
        }
        if (volume.name.empty() && mount.mountPoint == "/")
            volume.name = VolumeRules::osReleaseName(readSmallFile(options.osReleasePath));
        // Last resort, so that a row has a name: /mnt/data becomes "data".
        if (volume.name.empty())
            volume.name = VolumeRules::lastComponent(mount.mountPoint);
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

std::vector<VolumeInfo> VolumeList::scan(const Options& options)
{
    const std::optional<std::string> text = MountTable::readFile(options.mountInfoPath.c_str());
    // An unreadable mount table gives an empty list, which the caller can't tell from having no
    // volumes.
    if (!text)
        return {};
    const std::vector<MountEntry> mounts = MountTable::parse(*text);
    const UDisks2Snapshot udisks = options.askUDisks2 ? UDisks2Client::query(options.udisksTimeoutMs) : UDisks2Snapshot();
    return build(mounts, udisks, options);
}
