// Bookmarks: a stored reference to a file or folder that can be resolved in a
// later run, and the counted access to what a bookmark resolves to.
// Any thread may call any function; the access counts share one lock.
//
// A bookmark is a small versioned record of an absolute path with the device
// and inode it had when the bookmark was made (docs/bookmark-format.md).
// Resolving answers the path again, marked stale when the path now names
// another file. There is no sandbox to open: starting and stopping access
// only keep a balanced count per path, so leaks and double stops show.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class UserDefaults;

class Bookmark {
public:
    Bookmark() = delete;

    // Bookmark data of a file URL with an absolute path that exists now. A
    // null QByteArray for any other URL (no scheme, another scheme, a
    // relative path) and for a path that cannot be examined.
    static QByteArray bookmarkDataForURL(const QUrl& url);

    // The file URL the bookmark names, or an empty QUrl when the data is not
    // a bookmark of this format (corrupt, foreign, of a later version) or
    // its path no longer exists. *isStale is set to whether the path now
    // names a file other than the bookmarked one (another device or inode);
    // the URL is answered all the same.
    static QUrl URLByResolvingBookmarkData(const QByteArray& data, bool* isStale = nullptr);

    // Stores the bookmark data of `url` under `key`; when no bookmark can be
    // made the key is removed instead. True when data was stored. The
    // defaults are not synchronised here.
    static bool storeBookmarkForURL(UserDefaults& defaults, const QUrl& url, const QString& key);
    // Resolves the byte data stored under `key`; an empty QUrl when there is
    // none, it is not byte data, or it does not resolve.
    static QUrl URLByResolvingBookmarkForKey(const UserDefaults& defaults, const QString& key,
                                             bool* isStale = nullptr);

    // Counts one more access to the URL's path; true for a file URL with an
    // absolute path, false (and nothing counted) for anything else.
    static bool startAccessingSecurityScopedResource(const QUrl& url);
    // Counts one access less. A stop without a matching start is ignored.
    static void stopAccessingSecurityScopedResource(const QUrl& url);
    // The starts not yet matched by a stop for the URL's path.
    static int accessCount(const QUrl& url);
    // The sum over every path: zero when all accesses are balanced.
    static int totalAccessCount();
};
