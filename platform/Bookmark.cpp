// Bookmark records (magic, version, device, inode, path, CRC-32C) and the
// per-path access counts.

#include "platform/Bookmark.h"

#include "platform/PathBytes.h"

#include "platform/UserDefaults.h"
#include "scan/VNTArchiveChecksum.h"

#include <QFile>
#include <QVariant>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// Turns a file URL into a checksummed byte record and back, and keeps a process-wide tally of
// accesses per path. Making a bookmark goes through absoluteLocalPath(), stat() and encode();
// resolving goes through decode() and a fresh stat(), whose device and inode are compared with the
// recorded ones. The two functions that take a key wrap this around a UserDefaults entry. The
// access functions share only absoluteLocalPath() with the bookmarks: they read neither the disk
// nor a record, and work on one mutex-guarded AccessCounts.
constexpr char kMagic[4] = {'V', 'N', 'B', 'M'};
constexpr uint32_t kVersion = 1;
// magic, version u32, device u64, inode u64, path length u32
constexpr std::size_t kHeaderSize = 4 + 4 + 8 + 8 + 4;
constexpr std::size_t kChecksumSize = 4;
constexpr std::size_t kMaxPathLength = 4096;

struct Record {
    std::string path;
    uint64_t device = 0;
    uint64_t inode = 0;
};

// Low byte first whatever the host's byte order: 0x0102 in 4 bytes becomes 02 01 00 00.
void putLittleEndian(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

uint64_t getLittleEndian(const char* in, int bytes)
{
    uint64_t value = 0;
    // Without the step through unsigned char, a byte of 0x80 or more could sign-extend and set
    // every higher bit.
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint64_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return value;
}

// The path of a file URL with an absolute, NUL-free path, as the file
// system's bytes; nothing for any other URL.
std::optional<std::string> absoluteLocalPath(const QUrl& url)
{
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    const std::string path = PathBytes::fromPath(url.toLocalFile());
    // The empty test comes first because front() needs a character. A NUL would end the path early
    // at c_str(), so stat() would examine another file.
    if (path.empty() || path.front() != '/' || path.size() > kMaxPathLength ||
        path.find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

std::string encode(const Record& record)
{
    std::string out(kMagic, sizeof kMagic);
    putLittleEndian(out, kVersion, 4);
    putLittleEndian(out, record.device, 8);
    putLittleEndian(out, record.inode, 8);
    putLittleEndian(out, record.path.size(), 4);
    out += record.path;
    // Covers all that was appended before it: for "/tmp", 28 + 4 = 32 bytes, making a record of
    // 36.
    putLittleEndian(out, VNTArchiveChecksum::of(out.data(), out.size()), 4);
    return out;
}

// Every check a blob from elsewhere must pass before its path is used.
std::optional<Record> decode(std::string_view data)
{
    // The size test makes the reads at fixed offsets below stay inside the data.
    if (data.size() < kHeaderSize + kChecksumSize || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    if (getLittleEndian(data.data() + 4, 4) != kVersion)
        return std::nullopt;
    const uint64_t pathLength = getLittleEndian(data.data() + 24, 4);
    // The length must account for the data exactly, so both truncated records and trailing bytes
    // are refused.
    if (pathLength == 0 || pathLength > kMaxPathLength || data.size() != kHeaderSize + pathLength + kChecksumSize)
        return std::nullopt;
    const std::size_t checked = kHeaderSize + pathLength;
    if (getLittleEndian(data.data() + checked, 4) != VNTArchiveChecksum::of(data.data(), checked))
        return std::nullopt;

    Record record;
    record.device = getLittleEndian(data.data() + 8, 8);
    record.inode = getLittleEndian(data.data() + 16, 8);
    record.path.assign(data.substr(kHeaderSize, pathLength));
    // A matching checksum shows only that the bytes are intact, so the path rules of
    // absoluteLocalPath() are applied again.
    if (record.path.front() != '/' || record.path.find('\0') != std::string::npos)
        return std::nullopt;
    return record;
}

// Under the mutex, total equals the sum of byPath, and no entry stays at zero.
struct AccessCounts {
    std::mutex mutex;
    std::unordered_map<std::string, int> byPath;
    int total = 0;
};

AccessCounts& accessCounts()
{
    // Never destroyed: access may be stopped from static destructors.
    static auto* counts = new AccessCounts;
    return *counts;
}

} // namespace

QByteArray Bookmark::bookmarkDataForURL(const QUrl& url)
{
    const std::optional<std::string> path = absoluteLocalPath(url);
    if (!path)
        return {};
    struct stat info {};
    // stat() follows symbolic links: the record keeps the link's path with its target's device and
    // inode.
    if (::stat(path->c_str(), &info) != 0)
        return {};
    const std::string data = encode({*path, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)});
    return QByteArray(data.data(), static_cast<qsizetype>(data.size()));
}

QUrl Bookmark::URLByResolvingBookmarkData(const QByteArray& data, bool* isStale)
{
    // Cleared before any early return, so false beside an empty URL does not mean the bookmark is
    // fresh.
    if (isStale)
        *isStale = false;
    const std::optional<Record> record = decode(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    if (!record)
        return {};
    struct stat info {};
    if (::stat(record->path.c_str(), &info) != 0)
        return {};
    // A file replaced by renaming another over it keeps its path but has a new inode, so it
    // resolves as stale.
    if (isStale)
        *isStale = static_cast<uint64_t>(info.st_dev) != record->device ||
                   static_cast<uint64_t>(info.st_ino) != record->inode;
    return PathBytes::toURL(record->path);
}

bool Bookmark::storeBookmarkForURL(UserDefaults& defaults, const QUrl& url, const QString& key)
{
    const QByteArray data = bookmarkDataForURL(url);
    // Storing no value removes the key, so a folder that cannot be
    // bookmarked leaves no bookmark of an earlier one behind.
    defaults.setObject(data.isNull() ? QVariant() : QVariant(data), key);
    return !data.isNull();
}

QUrl Bookmark::URLByResolvingBookmarkForKey(const UserDefaults& defaults, const QString& key, bool* isStale)
{
    if (isStale)
        *isStale = false;
    const QVariant stored = defaults.objectForKey(key);
    // Checked first because toByteArray() would also convert other types, such as a string.
    if (stored.typeId() != QMetaType::QByteArray)
        return {};
    return URLByResolvingBookmarkData(stored.toByteArray(), isStale);
}

bool Bookmark::startAccessingSecurityScopedResource(const QUrl& url)
{
    const std::optional<std::string> path = absoluteLocalPath(url);
    if (!path)
        return false;
    AccessCounts& counts = accessCounts();
    std::lock_guard lock(counts.mutex);
    ++counts.byPath[*path];
    ++counts.total;
    return true;
}

void Bookmark::stopAccessingSecurityScopedResource(const QUrl& url)
{
    const std::optional<std::string> path = absoluteLocalPath(url);
    if (!path)
        return;
    AccessCounts& counts = accessCounts();
    std::lock_guard lock(counts.mutex);
    const auto found = counts.byPath.find(*path);
    if (found == counts.byPath.end())
        return;
    // Reached only for a path with a count of at least 1, so neither number goes negative. After
    // two starts, the second stop erases the entry and a third changes nothing.
    --counts.total;
    if (--found->second == 0)
        counts.byPath.erase(found);
}

int Bookmark::accessCount(const QUrl& url)
{
    const std::optional<std::string> path = absoluteLocalPath(url);
    if (!path)
        return 0;
    AccessCounts& counts = accessCounts();
    std::lock_guard lock(counts.mutex);
    // find() rather than operator[], which would insert a zero entry for a path merely asked
    // about.
    const auto found = counts.byPath.find(*path);
    return found == counts.byPath.end() ? 0 : found->second;
}

int Bookmark::totalAccessCount()
{
    AccessCounts& counts = accessCounts();
    std::lock_guard lock(counts.mutex);
    return counts.total;
}
