// The temporary file is made next to the target (a rename is only atomic
// within one file system) and synced before the rename; the folder is synced
// after it so that the new name itself survives a crash. An O_TMPFILE file is
// given a name only once it is complete (linkat through /proc/self/fd), for
// the instant before the rename; a crash in that instant, or with a named
// mkstemp temporary, leaves a file that the next save of the name removes.
#include "scan/VNTArchiveFileWriter.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBufferSize = 1 << 20;
constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kTemporarySuffixLength = 6; // mkstemp's XXXXXX

std::atomic<bool> namedTemporariesOnly{false};

std::string temporaryPrefix(const std::string& baseName)
{
    return "." + baseName + std::string(kTemporaryMark);
}

std::string randomSuffix()
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 engine{std::random_device{}() ^ (uint64_t(::getpid()) << 32)};
    std::string suffix(kTemporarySuffixLength, 'x');
    for (char& c : suffix)
        c = letters[engine() % (sizeof letters - 1)];
    return suffix;
}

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
        error_ = what.empty() ? std::string(std::strerror(errno)) : what + ": " + std::strerror(errno);
    failed_ = true;
    abandon();
    return false;
}

void VNTArchiveFileWriter::useNamedTemporariesOnly(bool only)
{
    namedTemporariesOnly.store(only, std::memory_order_relaxed);
}

// A temporary of this name whose lock can be taken has no live writer: its
// writer died (a named mkstemp file, or an O_TMPFILE file killed between its
// link and its rename). Files of other names, and links, are left alone.
void VNTArchiveFileWriter::removeStaleTemporaries()
{
    const std::string folder = folderOf(targetPath_);
    const std::string prefix = temporaryPrefix(baseNameOf(targetPath_));
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.size() != prefix.size() + kTemporarySuffixLength || name.substr(0, prefix.size()) != prefix)
            continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == held.st_ino &&
            named.st_dev == held.st_dev)
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

bool VNTArchiveFileWriter::openAnonymous()
{
    // linkat needs /proc to name the file; without it the named path is taken.
    if (namedTemporariesOnly.load(std::memory_order_relaxed) || ::access("/proc/self/fd", X_OK) != 0)
        return false;
    fd_ = ::open(folderOf(targetPath_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return false;
    ::flock(fd_, LOCK_EX); // held through the instant it has a name
    return true;
}

bool VNTArchiveFileWriter::openNamed()
{
    const std::string pattern = folderOf(targetPath_) + "/" + temporaryPrefix(baseNameOf(targetPath_)) + "XXXXXX";
    // Between mkstemp and flock another save may see the file unlocked and
    // remove it; the name is checked after locking and a lost one made anew.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string path = pattern;
        fd_ = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd_ < 0)
            return false;
        struct stat held {}, named {};
        if (::flock(fd_, LOCK_EX) == 0 && ::fstat(fd_, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
            named.st_ino == held.st_ino && named.st_dev == held.st_dev) {
            temporaryPath_ = std::move(path);
            return true;
        }
        ::close(fd_);
        fd_ = -1;
    }
    errno = EEXIST;
    return false;
}

bool VNTArchiveFileWriter::open()
{
    if (targetPath_.empty() || targetPath_.back() == '/') {
        error_ = "not a file path";
        failed_ = true;
        return false;
    }
    removeStaleTemporaries();
    if (!openAnonymous() && !openNamed())
        return fail("cannot create a temporary file beside it");

    // Keep the permissions of the file being replaced; a new file stays
    // private to the user (0600), as it lists the user's files.
    struct stat st {};
    if (::stat(targetPath_.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd_, st.st_mode & 07777);
    buffer_.reserve(kBufferSize);
    return true;
}

// Gives the complete anonymous file a temporary name next to the target.
bool VNTArchiveFileWriter::linkAnonymous()
{
    const std::string source = "/proc/self/fd/" + std::to_string(fd_);
    const std::string prefix = folderOf(targetPath_) + "/" + temporaryPrefix(baseNameOf(targetPath_));
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string path = prefix + randomSuffix();
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporaryPath_ = std::move(path);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool VNTArchiveFileWriter::flushBuffer()
{
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail("");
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
        return fail("cannot flush it to disk");
    if (temporaryPath_.empty() && !linkAnonymous())
        return fail("cannot name its temporary file");
    if (::rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0)
        return fail("cannot replace it");
    temporaryPath_.clear();
    // Closed after the rename: the lock keeps cleaners off the named file
    // until then. The data was synced, so a failing close loses nothing.
    ::close(fd_);
    fd_ = -1;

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
    // The name goes first, while the lock still says that it is in use.
    if (!temporaryPath_.empty()) {
        ::unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    buffer_.clear();
}

bool VNTArchiveFileWriter::save(const std::string& path,
                                const std::function<bool(VNTArchiveSink&, std::string& why)>& encode,
                                std::string* error)
{
    // Every error names the file once, then the step where that is not
    // plain, then the system's reason: "cannot save t.archive: No space left
    // on device".
    VNTArchiveFileWriter file(path);
    if (!file.open()) {
        if (error)
            *error = "cannot save " + path + ": " + file.errorText();
        return false;
    }
    std::string why;
    if (!encode(file, why)) {
        // A failed write says its own reason; else the encoding went wrong.
        if (error)
            *error = "cannot save " + path + ": " + (file.errorText().empty() ? why : file.errorText());
        file.abandon();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = "cannot save " + path + ": " + file.errorText();
        return false;
    }
    return true;
}
