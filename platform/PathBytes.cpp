// Paths between Qt's text forms and the file system's bytes.

#include "platform/PathBytes.h"

#include <QByteArray>
#include <QFile>

// Turns Qt paths and file URLs into the file system's bytes and back through Qt's paired file name
// encoding, with the length given explicitly both ways.
std::string PathBytes::fromPath(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    return std::string(encoded.constData(), static_cast<std::size_t>(encoded.size()));
}

std::string PathBytes::fromURL(const QUrl& url)
{
    std::string path = fromPath(url.toLocalFile());
    // Stopping at one character keeps "/" itself: "/a//" becomes "/a".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

QUrl PathBytes::toURL(const std::string& bytes)
{
    return QUrl::fromLocalFile(QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))));
}
