// Reading an archive file with plain read(2); the reader above does its own
// buffering by blocks.
#include "scan/VNTArchiveFileSource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

VNTArchiveFileSource::~VNTArchiveFileSource()
{
    if (fd_ >= 0)
        ::close(fd_);
}

const char* VNTArchiveFileSource::kindOfFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    return nullptr;
}

bool VNTArchiveFileSource::refuse(const std::string& path, mode_t mode)
{
    const char* kind = kindOfFile(mode);
    error_ = path + (kind ? std::string(" is ") + kind + ", not a regular file" : " is not a regular file");
    return false;
}

bool VNTArchiveFileSource::open(const std::string& path)
{
    // Opening a device may act on it (a tape rewinds) and a socket cannot be
    // opened at all: what is not a regular file is refused before opening,
    // and again after it, in case it was swapped meanwhile.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return refuse(path, st.st_mode);
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may
    // never come; a regular file ignores the flag, and it is cleared below.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) {
        error_ = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    if (::fstat(fd_, &st) != 0) {
        error_ = "cannot inspect " + path + ": " + std::strerror(errno);
        return false;
    }
    // Only a regular file has a size to bound the reader with, and only it
    // cannot block a read: pipes, sockets and devices are refused.
    if (!S_ISREG(st.st_mode))
        return refuse(path, st.st_mode);
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
}

std::size_t VNTArchiveFileSource::read(char* data, std::size_t length)
{
    if (fd_ < 0 || !error_.empty())
        return 0;
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::read(fd_, data + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error_ = std::string("read failed: ") + std::strerror(errno);
            break;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}
