// The freedesktop.org trash over plain system calls, on byte paths.
#include "platform/Trash.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Counted in bytes, as Linux counts file names, so a name of multi-byte characters reaches it with
// far fewer characters.
constexpr std::size_t kNameMax = 255;
const std::string kInfoSuffix = ".trashinfo";

std::string systemError(int error)
{
    return std::strerror(error);
}

// Works on the text alone, without asking the file system: "/a/b" gives "/a", "/a" gives "/" and a
// bare "a" gives ".". A trailing slash would make "/a/b/" give "/a/b", so callers strip it first.
std::string parentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A slash at the end would make lstat follow a symbolic link to its target, and would leave
// nameOf() with an empty name. A lone "/" stays, because it is the root itself.
std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::optional<std::string> realPathOf(const std::string& path)
{
    // Given a null buffer, realpath allocates the result with malloc, so it has to be released
    // with free rather than delete.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

int64_t changeTimeOf(const struct stat& st)
{
    // Widened before the multiplication, so that the product is computed in 64 bits whatever the
    // width of time_t. For example, 2 s and 5 ns give 2000000005.
    return static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

std::optional<struct stat> statOf(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return st;
}

Trash::Identity identityOf(const struct stat& st)
{
    return {static_cast<uint32_t>(st.st_mode & S_IFMT), static_cast<uint64_t>(st.st_dev),
            static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size)};
}

// A folder of ours, made when missing: a real folder (not a link), owned by `uid`.
bool ownFolder(const std::string& path, uid_t uid, std::string* why)
{
    // EEXIST is no failure here: whatever already has the name goes through the same checks below
    // as a folder just made.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        *why = path + ": " + systemError(errno);
        return false;
    }
    struct stat st {};
    // lstat rather than stat, so that a symbolic link to a folder is seen as a link and refused.
    if (::lstat(path.c_str(), &st) != 0) {
        *why = path + ": " + systemError(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
        *why = path + " is not a folder";
        return false;
    }
    if (st.st_uid != uid) {
        *why = path + " belongs to another user";
        return false;
    }
    return true;
}

// Makes every missing folder of `path` (0700), as mkdir -p does.
bool makeFolders(const std::string& path, std::string* why)
{
    // Starting at 1 skips the leading slash, which would otherwise give an empty first part. For
    // "/a/b" the loop makes "/a", then "/a/b", where find() returns npos and substr() takes the
    // whole path.
    std::size_t at = 1;
    while (at <= path.size()) {
        const auto slash = path.find('/', at);
        const std::string part = path.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            *why = part + ": " + systemError(errno);
            return false;
        }
        if (slash == std::string::npos)
            break;
        at = slash + 1;
    }
    return true;
}

// The device of the nearest existing folder on the way to `path`.
std::optional<uint64_t> deviceOfNearest(std::string path)
{
    // The trash folder may not exist yet, but folders made on the way to it will lie on the device
    // of the nearest one that does. With only "/home/u" present, "/home/u/.local/share/Trash"
    // yields the device of "/home/u". The stops at "/", "." and the empty path matter because
    // parentOf() returns "/" and "." unchanged, which would loop forever.
    for (;;) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0)
            return static_cast<uint64_t>(st.st_dev);
        if (path == "/" || path.empty() || path == ".")
            return std::nullopt;
        path = parentOf(path);
    }
}

bool isWithin(const std::string& inner, const std::string& outer)
{
    if (outer == "/")
        return true;
    // The slash after the prefix is what makes it a parent: "/data/ab" starts with "/data/a" but
    // does not lie in it.
    return inner == outer || (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                              inner[outer.size()] == '/');
}

// The name in the trash for attempt `attempt`: the entry's own name first,
// then "name.2", "name.3"...; cut (at a character boundary when the name is
// UTF-8) so that the .trashinfo name fits a file name.
std::string candidateName(const std::string& name, int attempt)
{
    const std::string suffix = attempt == 0 ? std::string() : "." + std::to_string(attempt + 1);
    // The suffix .trashinfo takes 10 bytes, so the first attempt has room for 245 bytes of the
    // name, and the second, with ".2" appended, for 243.
    const std::size_t room = kNameMax - kInfoSuffix.size() - suffix.size();
    std::string base = name;
    if (base.size() > room) {
        std::size_t cut = room;
        // base[cut] is the first byte dropped. While it continues a UTF-8 character, the cut moves
        // back to that character's first byte, so the whole character goes. If bytes 244 and 245
        // form one character and room is 245, the cut ends at 244. Reaching 0 means no character
        // start was found, and the name is then cut at room.
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
            --cut;
        base.resize(cut > 0 ? cut : room);
    }
    return base + suffix;
}

// Returns 0 or an errno value, with EEXIST meaning that the target name is taken. Callers use that
// to try another name or to report the place as taken.
int renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only these two errors lead to the fallback; any other is the real outcome of the rename and
    // goes to the caller.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without RENAME_NOREPLACE: look first, then rename.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// One write may take only part of the text, so the loop goes on from the first byte not yet
// written. On failure errno still holds the cause for the caller.
bool writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Sorts errors for moveToTrash(): these become NoTrash, where the caller may offer permanent
// deletion, while others, such as EACCES, become Failed.
bool isNoTrashError(int error)
{
    return error == EXDEV || error == EROFS || error == ENOSPC || error == EDQUOT || error == EPERM ||
           error == ENOTSUP;
}

} // namespace

Trash::Places Trash::Places::ofUser()
{
    Places places;
    places.uid = ::getuid();
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative value is ignored as if the variable were unset, as the XDG base directory rules
    // ask.
    if (dataHome && dataHome[0] == '/') {
        places.homeTrash = withoutTrailingSlashes(dataHome) + "/Trash";
    } else {
        const char* home = std::getenv("HOME");
        places.homeTrash = withoutTrailingSlashes(home && home[0] ? home : "/") + "/.local/share/Trash";
    }
    return places;
}

Trash::Trash(Places places) : places_(std::move(places))
{
    // Stripped here too, since callers may fill in Places themselves, and the other methods append
    // "/files" and "/info" to this path.
    places_.homeTrash = withoutTrailingSlashes(places_.homeTrash);
}

// Leaves errno from lstat in place; callers read it right after an empty result to tell a missing
// entry from one that cannot be examined.
std::optional<Trash::Identity> Trash::identify(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return identityOf(st);
}

std::string Trash::percentEncoded(const std::string& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // Where char is signed, bytes from 0x80 up are negative and would index outside the hex
        // table. As unsigned, 0xC3 becomes "%C3", and a space becomes "%20".
        const auto b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                           b == '_' || b == '.' || b == '~' || b == '/';
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0xF];
        }
    }
    return out;
}

std::string Trash::trashInfoText(const std::string& pathForInfo, time_t when)
{
    struct tm local {};
    ::localtime_r(&when, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    // Encoding turns a line break in a name into "%0A", so a path cannot add lines of its own to
    // the file.
    return "[Trash Info]\nPath=" + percentEncoded(pathForInfo) + "\nDeletionDate=" + date + "\n";
}

// Chooses the trash by device, makes its folders when missing, and works out the text for Path=.
// It expects a path without trailing slashes and a non-null `why`. Folders may have been made even
// when the result is empty, because some checks come after that.
std::optional<Trash::Place> Trash::placeFor(const std::string& path, const Identity& identity, std::string* why) const
{
    const std::string name = nameOf(path);
    // Only the parent is resolved. Resolving the entry itself would replace a symbolic link by its
    // target, and the link is what gets moved.
    const auto parent = realPathOf(parentOf(path));
    if (!parent) {
        *why = parentOf(path) + ": " + systemError(errno);
        return std::nullopt;
    }
    const std::string absolute = (*parent == "/" ? std::string() : *parent) + "/" + name;
    struct stat parentStat {};
    if (::stat(parent->c_str(), &parentStat) != 0) {
        *why = *parent + ": " + systemError(errno);
        return std::nullopt;
    }
    // An entry whose device differs from its parent's is a mount point, which a rename cannot
    // move.
    if (static_cast<uint64_t>(parentStat.st_dev) != identity.device) {
        *why = "it is the top of a mounted file system";
        return std::nullopt;
    }

    Place place;
    const auto homeDevice = deviceOfNearest(places_.homeTrash);
    if (homeDevice && *homeDevice == identity.device) {
        if (!makeFolders(places_.homeTrash, why))
            return std::nullopt;
        place.folder = places_.homeTrash;
        place.infoPath = absolute;
    } else {
        // The top of the entry's file system: the highest folder above it on its device.
        std::string top = *parent;
        // Climbs until the next folder up is on another device or cannot be examined. For
        // "/mnt/usb/docs/a.txt" on a volume mounted at "/mnt/usb", it stops there because "/mnt"
        // has another device.
        while (top != "/") {
            const std::string up = parentOf(top);
            struct stat st {};
            if (::stat(up.c_str(), &st) != 0 || static_cast<uint64_t>(st.st_dev) != identity.device)
                break;
            top = up;
        }
        const std::string topPrefix = top == "/" ? std::string() : top;
        const std::string uid = std::to_string(places_.uid);
        std::string firstWhy;
        struct stat st {};
        const std::string shared = topPrefix + "/.Trash";
        // The order of the conditions matters: ownFolder() creates the user's subfolder, so it
        // runs only once the shared folder has proved to be a real one with the sticky bit. If it
        // fails, firstWhy keeps the reason and the user's separate folder is tried next.
        if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0 &&
            ownFolder(shared + "/" + uid, places_.uid, &firstWhy))
            place.folder = shared + "/" + uid;
        if (place.folder.empty()) {
            const std::string own = topPrefix + "/.Trash-" + uid;
            std::string ownWhy;
            if (!ownFolder(own, places_.uid, &ownWhy)) {
                *why = firstWhy.empty() ? ownWhy : firstWhy + "; " + ownWhy;
                return std::nullopt;
            }
            place.folder = own;
        }
        // The extra 1 drops the slash after the prefix: with "/mnt/usb" as the top,
        // "/mnt/usb/docs/a.txt" becomes "docs/a.txt". With "/" as the top the prefix is empty, and
        // only the leading slash goes.
        place.infoPath = absolute.substr(topPrefix.size() + 1);
    }
    if (!ownFolder(place.folder + "/files", places_.uid, why) || !ownFolder(place.folder + "/info", places_.uid, why))
        return std::nullopt;
    // A folder that holds the trash cannot go into it.
    const auto realTrash = realPathOf(place.folder);
    if (realTrash && isWithin(*realTrash, absolute)) {
        *why = "it holds the trash";
        return std::nullopt;
    }
    return place;
}

std::optional<std::string> Trash::trashFolderFor(const std::string& path, std::string* why) const
{
    // placeFor() writes through its pointer unconditionally, while `why` may be null here, so the
    // reason is gathered locally first.
    std::string reason;
    const auto identity = identify(path);
    if (!identity) {
        reason = systemError(errno);
        if (why)
            *why = reason;
        return std::nullopt;
    }
    auto place = placeFor(withoutTrailingSlashes(path), *identity, &reason);
    if (!place) {
        if (why)
            *why = reason;
        return std::nullopt;
    }
    return place->folder;
}

// Reserves a name by creating its .trashinfo, checks the entry again, renames it into files/ and
// checks what arrived. Each way out between the reservation and success removes the .trashinfo, so
// none is left describing an entry that was not moved.
Trash::Outcome Trash::moveToTrash(const std::string& givenPath, const Identity& expected) const
{
    const std::string path = withoutTrailingSlashes(givenPath);
    Outcome outcome;
    const auto now = identify(path);
    if (!now) {
        outcome.status = errno == ENOENT ? Status::Gone : Status::Failed;
        outcome.reason = systemError(errno);
        return outcome;
    }
    // The comparison includes the size, so a file that has grown or shrunk since the caller saw it
    // also counts as changed.
    if (!(*now == expected)) {
        outcome.status = Status::Changed;
        outcome.reason = "another entry is at its place";
        return outcome;
    }
    const auto place = placeFor(path, expected, &outcome.reason);
    if (!place) {
        outcome.status = Status::NoTrash;
        return outcome;
    }

    const std::string name = nameOf(path);
    const std::string info = trashInfoText(place->infoPath, std::time(nullptr));
    for (int attempt = 0; attempt < 10000; ++attempt) {
        const std::string candidate = candidateName(name, attempt);
        const std::string filesPath = place->folder + "/files/" + candidate;
        const std::string infoPath = place->folder + "/info/" + candidate + kInfoSuffix;
        struct stat st {};
        // files/ may hold an entry that has no .trashinfo, so a free name in info/ alone is not
        // enough.
        if (::lstat(filesPath.c_str(), &st) == 0)
            continue;
        // O_EXCL makes the creation the reservation: of two moves trying the same name, one
        // creates the file and the other gets EEXIST and goes on to the next name.
        const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            outcome.status = isNoTrashError(errno) ? Status::NoTrash : Status::Failed;
            outcome.reason = infoPath + ": " + systemError(errno);
            return outcome;
        }
        const bool written = writeAll(fd, info);
        // Saved at once, because close and unlink may overwrite errno.
        const int writeError = errno;
        ::close(fd);
        if (!written) {
            ::unlink(infoPath.c_str());
            outcome.status = isNoTrashError(writeError) ? Status::NoTrash : Status::Failed;
            outcome.reason = infoPath + ": " + systemError(writeError);
            return outcome;
        }
        // The last look before the move: still the entry that was seen.
        const auto before = identify(path);
        if (!before || !(*before == expected)) {
            ::unlink(infoPath.c_str());
            outcome.status = before ? Status::Changed : Status::Gone;
            outcome.reason = before ? "another entry is at its place" : "it is gone";
            return outcome;
        }
        const int error = renameNoReplace(path, filesPath);
        // Something took the name in files/ after the look above; the reservation is given up and
        // the next name tried.
        if (error == EEXIST) {
            ::unlink(infoPath.c_str());
            continue;
        }
        if (error != 0) {
            ::unlink(infoPath.c_str());
            outcome.status = error == ENOENT ? Status::Gone : isNoTrashError(error) ? Status::NoTrash : Status::Failed;
            outcome.reason = systemError(error);
            return outcome;
        }
        // Another entry slipped in between the look and the rename: put it back.
        const auto moved = statOf(filesPath);
        // Device and inode suffice here, since a rename within one file system keeps both.
        if (!moved || static_cast<uint64_t>(moved->st_dev) != expected.device ||
            static_cast<uint64_t>(moved->st_ino) != expected.inode) {
            renameNoReplace(filesPath, path);
            ::unlink(infoPath.c_str());
            outcome.status = Status::Changed;
            outcome.reason = "another entry is at its place";
            return outcome;
        }
        outcome.status = Status::Done;
        // The change time comes from the look after the rename, since the rename itself may update
        // it. putBack() compares against this value.
        outcome.entry = {path, place->folder, candidate, expected, changeTimeOf(*moved)};
        return outcome;
    }
    // Reached when every candidate, from the plain name to "name.10000", was taken.
    outcome.status = Status::Failed;
    outcome.reason = "no free name in " + place->folder;
    return outcome;
}

Trash::Outcome Trash::putBack(const TrashedEntry& entry) const
{
    Outcome outcome;
    outcome.entry = entry;
    const std::string filesPath = entry.filesPath();
    const auto inTrash = statOf(filesPath);
    // An equal change time is required, so an entry whose mode, owner or content was altered in
    // the trash is also reported as no longer there.
    if (!inTrash || static_cast<uint64_t>(inTrash->st_dev) != entry.identity.device ||
        static_cast<uint64_t>(inTrash->st_ino) != entry.identity.inode || changeTimeOf(*inTrash) != entry.changedInTrash) {
        outcome.status = Status::NotInTrash;
        outcome.reason = "it is no longer in the trash";
        return outcome;
    }
    if (identify(entry.originalPath)) {
        outcome.status = Status::PlaceTaken;
        outcome.reason = "another entry is at its place";
        return outcome;
    }
    // The place may have been taken since the look above, so EEXIST is handled again. The
    // .trashinfo is removed only after success, which leaves a failed attempt's entry still
    // complete in the trash.
    const int error = renameNoReplace(filesPath, entry.originalPath);
    if (error == EEXIST) {
        outcome.status = Status::PlaceTaken;
        outcome.reason = "another entry is at its place";
        return outcome;
    }
    if (error != 0) {
        outcome.status = Status::Failed;
        outcome.reason = systemError(error);
        return outcome;
    }
    ::unlink(entry.infoPath().c_str());
    outcome.status = Status::Done;
    return outcome;
}

namespace {

// Removes what folder `fd` holds, depth first, without following links or
// entering another device. 0 or the first error.
int removeContents(int rootFd, uint64_t device, std::string* where)
{
    struct Level {
        DIR* dir;
        std::string name; // in the level above; empty for the root
    };
    // An explicit stack instead of recursion: each level keeps its folder open, and names are
    // resolved against that descriptor, so renaming a parent meanwhile cannot lead the removal
    // elsewhere.
    std::vector<Level> stack;
    DIR* root = ::fdopendir(rootFd);
    if (!root)
        return errno;
    stack.push_back({root, {}});
    int failure = 0;
    while (!stack.empty()) {
        DIR* dir = stack.back().dir;
        const int fd = ::dirfd(dir);
        // readdir returns null both at the end and on failure; only errno, cleared beforehand,
        // tells them apart.
        errno = 0;
        struct dirent* item = ::readdir(dir);
        if (item) {
            const char* name = item->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            struct stat st {};
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                // An entry that vanished since it was listed is already what the removal wants, so
                // it is skipped.
                if (errno == ENOENT)
                    continue;
                failure = errno;
                *where = name;
                break;
            }
            if (!S_ISDIR(st.st_mode)) {
                if (::unlinkat(fd, name, 0) != 0 && errno != ENOENT) {
                    failure = errno;
                    *where = name;
                    break;
                }
                continue;
            }
            if (static_cast<uint64_t>(st.st_dev) != device) {
                failure = EXDEV;
                *where = name;
                break;
            }
            // O_NOFOLLOW and O_DIRECTORY make the open fail if the folder was replaced by a link
            // or a file after fstatat.
            const int sub = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            DIR* subDir = sub >= 0 ? ::fdopendir(sub) : nullptr;
            if (!subDir) {
                failure = errno;
                if (sub >= 0)
                    ::close(sub);
                *where = name;
                break;
            }
            stack.push_back({subDir, name});
            continue;
        }
        if (errno != 0) {
            failure = errno;
            break;
        }
        // The folder is now empty. It is closed and then removed through its parent, which is the
        // new top of the stack. The root has no level above it, so its own removal is left to the
        // caller.
        Level done = std::move(stack.back());
        stack.pop_back();
        ::closedir(done.dir);
        if (!stack.empty() && ::unlinkat(::dirfd(stack.back().dir), done.name.c_str(), AT_REMOVEDIR) != 0 &&
            errno != ENOENT) {
            failure = errno;
            *where = done.name;
            break;
        }
    }
    // After a break the folders still open are closed here; after a full run the stack is empty.
    for (auto& level : stack)
        ::closedir(level.dir);
    return failure;
}

} // namespace

Trash::Outcome Trash::deletePermanently(const std::string& givenPath, const Identity& expected) const
{
    const std::string path = withoutTrailingSlashes(givenPath);
    Outcome outcome;
    const auto now = identify(path);
    if (!now) {
        outcome.status = errno == ENOENT ? Status::Gone : Status::Failed;
        outcome.reason = systemError(errno);
        return outcome;
    }
    if (!(*now == expected)) {
        outcome.status = Status::Changed;
        outcome.reason = "another entry is at its place";
        return outcome;
    }
    const std::string parent = parentOf(path);
    const std::string name = nameOf(path);
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) {
        // The status is not set because an Outcome starts as Failed.
        outcome.reason = parent + ": " + systemError(errno);
        return outcome;
    }
    int error = 0;
    std::string where;
    if (expected.type == S_IFDIR) {
        // The folder is opened first and compared through its descriptor, so what removeContents()
        // empties is the very folder that was compared, even if the name is given to another
        // afterwards.
        const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd < 0) {
            error = errno;
        } else if (::fstat(fd, &st) != 0 || identityOf(st).inode != expected.inode ||
                   static_cast<uint64_t>(st.st_dev) != expected.device) {
            ::close(fd);
            ::close(parentFd);
            outcome.status = Status::Changed;
            outcome.reason = "another entry is at its place";
            return outcome;
        } else {
            error = removeContents(fd, expected.device, &where);
        }
        // The folder itself goes only when its contents were removed without error; otherwise the
        // first error is kept for the report.
        if (error == 0 && ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0)
            error = errno;
    } else if (::unlinkat(parentFd, name.c_str(), 0) != 0) {
        error = errno;
    }
    ::close(parentFd);
    if (error != 0) {
        outcome.status = Status::Failed;
        outcome.reason = error == EXDEV ? where + " is another mounted file system"
                                        : (where.empty() ? std::string() : where + ": ") + systemError(error);
        return outcome;
    }
    outcome.status = Status::Done;
    return outcome;
}
