// Mounting and unmounting the scratch file systems.
#include "tests/support/std/ScratchMount.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vantory::test {

namespace {

std::string quoted(const std::string& path)
{
    // The path goes into a shell command line, so the quotes keep a TMPDIR with spaces in one
    // word.
    return "'" + path + "'";
}

} // namespace

ScratchMount::ScratchMount(Kind kind, bool readOnly, const std::function<void(const std::string& top)>& prepare)
{
    const char* tmp = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantory-mount-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place; path_ stays empty on failure, so the
    // destructor has no folder to remove.
    if (!::mkdtemp(pattern.data())) {
        whyNot_ = std::string("no temporary folder: ") + std::strerror(errno);
        return;
    }
    path_ = pattern;
    if (::geteuid() != 0) {
        whyNot_ = "mounting needs root";
        return;
    }
    if (kind == Kind::Tmpfs) {
        if (::mount("vantory-scratch", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16m,mode=0755") != 0) {
            whyNot_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return;
        }
    } else {
        // The image lies beside the mount point, since the mount would hide it inside. Naming it
        // before the commands run lets the destructor delete it after a failure too.
        image_ = path_ + ".img";
        const std::string make = "truncate -s 16M " + quoted(image_) + " && mkfs.ext4 -q -F " + quoted(image_) +
                                 " >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) {
            whyNot_ = "cannot make an ext4 image (mkfs.ext4)";
            return;
        }
        const std::string mount = "mount -o loop " + quoted(image_) + " " + quoted(path_) + " >/dev/null 2>&1";
        if (std::system(mount.c_str()) != 0) {
            whyNot_ = "cannot loop-mount an ext4 image here (no loop device?)";
            return;
        }
    }
    mounted_ = true;
    if (prepare)
        prepare(path_);
    // Only now, because prepare needs a writable mount. A remount replaces the flags, so nosuid
    // and nodev are given again.
    if (readOnly &&
        ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0) {
        whyNot_ = std::string("cannot mount read-only: ") + std::strerror(errno);
        ::umount2(path_.c_str(), MNT_DETACH);
        // Stops the destructor from unmounting a second time; it still removes the folder and
        // image.
        mounted_ = false;
    }
}

ScratchMount::~ScratchMount()
{
    if (mounted_)
        ::umount2(path_.c_str(), image_.empty() ? MNT_DETACH : 0);
    // rmdir fails on a mount point, so this has to follow the unmount.
    if (!path_.empty())
        ::rmdir(path_.c_str());
    if (!image_.empty())
        ::unlink(image_.c_str());
}

} // namespace vantory::test
