#include "scan/VNTArchiveFdSink.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {
constexpr std::size_t kBufferSize = 1 << 16;
}

VNTArchiveFdSink::VNTArchiveFdSink(int fd, std::string name) : fd_(fd), name_(std::move(name))
{
    buffer_.reserve(kBufferSize);
}

VNTArchiveFdSink::~VNTArchiveFdSink()
{
    flush();
}

bool VNTArchiveFdSink::write(const char* data, std::size_t length)
{
    if (failed_)
        return false;
    if (buffer_.size() + length > kBufferSize) {
        if (!flush())
            return false;
        if (length >= kBufferSize)
            return writeOut(data, length);
    }
    buffer_.insert(buffer_.end(), data, data + length);
    return true;
}

bool VNTArchiveFdSink::flush()
{
    if (failed_)
        return false;
    const bool ok = writeOut(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
}

bool VNTArchiveFdSink::writeOut(const char* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd_, data, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error_ = "cannot write to " + name_ + ": " + std::strerror(errno);
            failed_ = true;
            return false;
        }
        data += n;
        length -= std::size_t(n);
    }
    return true;
}
