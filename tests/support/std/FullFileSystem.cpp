// Mounting, filling and unmounting the full tmpfs.

#include "tests/support/std/FullFileSystem.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vantory::test {

FullFileSystem::FullFileSystem(const std::string& folders, bool fillNow)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantory-full-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place. path_ is set only once that has
    // worked, so an empty path_ tells the destructor that there is no folder to remove.
    if (!::mkdtemp(pattern.data())) {
        whyNot_ = std::string("no temporary folder: ") + std::strerror(errno);
        return;
    }
    path_ = pattern;
    if (::geteuid() != 0) {
        whyNot_ = "mounting a tmpfs needs root";
        return;
    }
    if (::mount("vantory-full", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0) {
        whyNot_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
    if (!folders.empty()) {
        std::string made = path_;
        std::size_t from = 0;
        // mkdir makes one level at a time: for "a/b" the first round makes path_/a; the second
        // finds no further slash, makes path_/a/b and stops.
        while (from <= folders.size()) {
            const std::size_t slash = folders.find('/', from);
            made += "/" + folders.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
            ::mkdir(made.c_str(), 0755);
            if (slash == std::string::npos)
                break;
            from = slash + 1;
        }
    }
    if (fillNow)
        fill();
}

void FullFileSystem::fill()
{
    if (!mounted_)
        return;
    // A new number each time, since reopening an earlier filler with O_TRUNC would give its space
    // back.
    const std::string filler = path_ + "/filler" + std::to_string(++fillers_);
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::vector<char> block(4096, 'x');
    while (fd >= 0) {
        // On an empty mount sixteen of these blocks use up the 64k, and the next write fails.
        const ssize_t n = ::write(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;  // ENOSPC: full
    }
    if (fd >= 0)
        ::close(fd);
}

FullFileSystem::~FullFileSystem()
{
    // The unmount comes first because a mount point cannot be removed; MNT_DETACH works even while
    // a file there is open.
    if (mounted_)
        ::umount2(path_.c_str(), MNT_DETACH);
    if (!path_.empty())
        ::rmdir(path_.c_str());
}

} // namespace vantory::test
