// Whether the desktop has an application that opens a kind of file or
// address, as xdg-open would find one: from the mimeapps.list files and the
// desktop files' caches (mimeinfo.cache) in the XDG configuration and data
// folders. Read afresh on each call, so an application installed while
// Vantory runs counts at once. Any thread.
#pragma once

#include <QString>
#include <QStringList>

class MimeHandlers {
public:
    MimeHandlers() = delete;

    // True when some installed application is named for `mimeType`
    // ("inode/directory", "text/html", "x-scheme-handler/https") as a
    // default, an added association, or in a desktop-file cache, and its
    // desktop file is there.
    static bool hasHandler(const QString& mimeType);
    // The same over the given folders: the configuration folders
    // ($XDG_CONFIG_HOME, then $XDG_CONFIG_DIRS) and the data folders
    // ($XDG_DATA_HOME, then $XDG_DATA_DIRS), each without "/applications".
    static bool hasHandler(const QString& mimeType, const QStringList& configFolders, const QStringList& dataFolders);

    // The folders of this process's environment, with the XDG defaults for
    // variables that are unset or empty.
    static QStringList configFolders();
    static QStringList dataFolders();
};
