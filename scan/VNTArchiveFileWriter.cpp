// The temporary file is made with mkstemp next to the target (a rename is
// only atomic within one file system) and synced before the rename; the
// folder is synced after it so that the new name itself survives a crash.
#include "scan/VNTArchiveFileWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

VNTArchiveFileWriter::VNTArchiveFileWriter(std::string targetPath) : targetPath_(std::move(targetPath)) {}

VNTArchiveFileWriter::~VNTArchiveFileWriter()
{
    abandon();
}

bool VNTArchiveFileWriter::fail(const std::string& what)
{
    if (!failed_)
        error_ = what + ": " + std::strerror(errno);
    failed_ = true;
    abandon();
    return false;
}

bool VNTArchiveFileWriter::open()
{
    if (targetPath_.empty() || targetPath_.back() == '/') {
        error_ = "cannot save to \"" + targetPath_ + "\": not a file path";
        failed_ = true;
        return false;
    }
    std::string pattern = folderOf(targetPath_) + "/." + baseNameOf(targetPath_) + ".tmp-XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0)
        return fail("cannot create a temporary file in " + folderOf(targetPath_));
    temporaryPath_ = pattern;

    // Keep the permissions of the file being replaced; a new file stays
    // private to the user (mkstemp's 0600), as it lists the user's files.
    struct stat st {};
    if (::stat(targetPath_.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd_, st.st_mode & 07777);
    buffer_.reserve(kBufferSize);
    return true;
}

bool VNTArchiveFileWriter::flushBuffer()
{
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail("cannot write " + temporaryPath_);
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return true;
}

bool VNTArchiveFileWriter::write(const char* data, std::size_t length)
{
    if (failed_ || fd_ < 0) {
        if (error_.empty())
            error_ = "the file is not open";
        return false;
    }
    if (buffer_.size() + length > kBufferSize && !flushBuffer())
        return false;
    buffer_.insert(buffer_.end(), data, data + length);
    if (buffer_.size() >= kBufferSize)
        return flushBuffer();
    return true;
}

bool VNTArchiveFileWriter::commit()
{
    if (failed_ || fd_ < 0) {
        if (error_.empty())
            error_ = "the file is not open";
        return false;
    }
    if (!flushBuffer())
        return false;
    if (::fsync(fd_) != 0)
        return fail("cannot flush " + temporaryPath_ + " to disk");
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        return fail("cannot close " + temporaryPath_);
    if (::rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0)
        return fail("cannot replace " + targetPath_);
    temporaryPath_.clear();

    // The data is safe already; a folder that cannot be synced only risks the
    // rename itself being undone by a crash, so this is not a failure.
    const int folder = ::open(folderOf(targetPath_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void VNTArchiveFileWriter::abandon()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporaryPath_.empty()) {
        ::unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
    buffer_.clear();
}

bool VNTArchiveFileWriter::save(const std::string& path,
                                const std::function<bool(VNTArchiveSink&, std::string& why)>& encode,
                                std::string* error)
{
    VNTArchiveFileWriter file(path);
    if (!file.open()) {
        if (error)
            *error = file.errorText();
        return false;
    }
    std::string why;
    if (!encode(file, why)) {
        if (error)
            *error = "cannot save " + path + ": " + why;
        file.abandon();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorText();
        return false;
    }
    return true;
}
