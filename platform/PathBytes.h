// A path as the file system's bytes, exactly as on disk, from Qt's text
// forms and back: the one place the names Qt decoded with the locale's
// encoding are turned into bytes (QFile::encodeName), so that a name that is
// not UTF-8 survives the trip. Any thread.
#pragma once

#include <QString>
#include <QUrl>

#include <string>

class PathBytes {
public:
    PathBytes() = delete;

    // The bytes of `path`; empty for an empty path.
    static std::string fromPath(const QString& path);
    // The bytes of a file URL's path without trailing slashes ("/" stays), so
    // that a folder reached by drilling down and up meets the same path as a
    // scan's root name; empty for a URL that is not a local file.
    static std::string fromURL(const QUrl& url);
    // The file URL of a path given as bytes.
    static QUrl toURL(const std::string& bytes);
};
