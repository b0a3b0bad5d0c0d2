// The desktop's trash (the freedesktop.org layout: files/ and info/ with one
// .trashinfo per entry), worked on file names as bytes.
//
// An entry on the file system of the home trash goes there; an entry on any
// other file system goes to a trash at the top of that file system:
// $top/.Trash/$uid when $top/.Trash is a real folder with the sticky bit,
// else $top/.Trash-$uid. Every trash folder must be a folder of ours, not a
// symbolic link. Nothing is ever copied: the move is one rename(2), and an
// entry no trash on its own file system can take is refused (NoTrash), for
// the caller to offer deletePermanently() instead.
//
// The entry moved is checked against the identity the caller saw (type,
// device, inode, size) just before the rename and again just after it; a
// symbolic link is moved as the link itself, never its target.
//
// Threading: no state changes after construction; any thread, any number
// at once (two moves of one name pick two names in the trash).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <sys/types.h>

class Trash {
public:
    // Where the home trash lies and whose trash folders on other file
    // systems are used.
    struct Places {
        std::string homeTrash; // $XDG_DATA_HOME/Trash
        uid_t uid = 0;
        // The running user's: $XDG_DATA_HOME (or ~/.local/share) and getuid().
        static Places ofUser();
    };

    // What lstat says of an entry, to tell it from another put in its place.
    struct Identity {
        uint32_t type = 0; // the S_IFMT bits
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = 0;
        bool operator==(const Identity&) const = default;
    };
    // None when nothing is there.
    static std::optional<Identity> identify(const std::string& path);

    // An entry in a trash, as moveToTrash left it.
    struct TrashedEntry {
        std::string originalPath;
        std::string trashFolder; // holds files/ and info/
        std::string nameInTrash;
        Identity identity;
        // The status-change time the entry had once in the trash, in
        // nanoseconds: with the inode, it tells the entry from a later one
        // that got the inode number after the trash was emptied.
        int64_t changedInTrash = 0;
        std::string filesPath() const { return trashFolder + "/files/" + nameInTrash; }
        std::string infoPath() const { return trashFolder + "/info/" + nameInTrash + ".trashinfo"; }
    };

    enum class Status {
        Done,
        Changed,    // what is at the path is not the entry that was seen
        Gone,       // nothing is at the path any more
        NoTrash,    // no trash on the entry's file system can take it
        PlaceTaken, // putting back: something is at the original path
        NotInTrash, // putting back: the entry has left the trash
        Failed,     // anything else; reason says what
    };
    struct Outcome {
        Status status = Status::Failed;
        std::string reason; // the system's words (strerror) or ours, English
        TrashedEntry entry; // filled when moved
    };

    explicit Trash(Places places);

    const Places& places() const { return places_; }

    // The trash folder that would take `path` (made if it is missing), or
    // none with the reason in `why`.
    std::optional<std::string> trashFolderFor(const std::string& path, std::string* why = nullptr) const;

    // Moves the entry at `path` (absolute) into its trash, when it is still `expected`.
    Outcome moveToTrash(const std::string& path, const Identity& expected) const;
    // Puts a trashed entry back at its original path and drops its
    // .trashinfo; refused when anything is there meanwhile.
    Outcome putBack(const TrashedEntry& entry) const;
    // Removes the entry at `path` for good, a folder with everything in it,
    // when it is still `expected`. Never follows a symbolic link and never
    // enters another file system mounted inside (that is refused, with
    // what could be removed before it gone).
    Outcome deletePermanently(const std::string& path, const Identity& expected) const;

    // The .trashinfo text for an entry: Path percent-encoded (every byte
    // but unreserved ones and '/'), DeletionDate in local time.
    static std::string trashInfoText(const std::string& pathForInfo, time_t when);
    static std::string percentEncoded(const std::string& bytes);

private:
    struct Place {
        std::string folder;     // the trash folder
        std::string infoPath;   // what Path= names: absolute, or relative to the file system's top
    };
    std::optional<Place> placeFor(const std::string& path, const Identity& identity, std::string* why) const;

    Places places_;
};
