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

bool VNTArchiveFileSource::open(const std::string& path)
{
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        error_ = "cannot inspect " + path + ": " + std::strerror(errno);
        return false;
    }
    // A folder or a device has no meaningful size to bound the reader with.
    if (!S_ISREG(st.st_mode)) {
        error_ = path + " is not a regular file";
        return false;
    }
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
