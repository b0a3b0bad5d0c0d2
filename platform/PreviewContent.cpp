// Loading a preview: one stat, one open of regular files only, one bounded
// read for the type and the text, and a scaled decode for images.

#include "platform/PreviewContent.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QSet>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QDateTime modificationTime(const struct stat& st)
{
    // Whole milliseconds, the rest cut off: 10 s and 250,900,000 ns give 10250. The cast comes
    // before the multiplication so that it is done in 64 bits.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(st.st_mtim.tv_sec) * 1000 +
                                          st.st_mtim.tv_nsec / 1000000);
}

// The type of something that is not a regular file or a folder, without
// opening it.
QString specialTypeName(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("inode/fifo");
    if (S_ISSOCK(mode))
        return QStringLiteral("inode/socket");
    if (S_ISBLK(mode))
        return QStringLiteral("inode/blockdevice");
    if (S_ISCHR(mode))
        return QStringLiteral("inode/chardevice");
    return QStringLiteral("application/octet-stream");
}

bool isImageType(const QMimeType& type)
{
    // Built on the first call and kept, so image plugins that appear later are not noticed.
    static const QSet<QByteArray> readable = [] {
        QSet<QByteArray> set;
        for (const QByteArray& name : QImageReader::supportedMimeTypes())
            set.insert(name);
        return set;
    }();
    if (readable.contains(type.name().toLatin1()))
        return true;
    // An image plugin may list a type under a name that the MIME database knows only as an alias.
    for (const QString& alias : type.aliases())
        if (readable.contains(alias.toLatin1()))
            return true;
    return false;
}

// Reads up to `limit` bytes from the start of fd without moving its offset.
QByteArray readHead(int fd, int64_t limit)
{
    // load relies on the untouched offset: the image reader later reads the same descriptor from
    // its start.
    QByteArray head(static_cast<qsizetype>(limit), '\0');
    qsizetype filled = 0;
    while (filled < head.size()) {
        const ssize_t n = ::pread(fd, head.data() + filled, static_cast<size_t>(head.size() - filled), filled);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file and a read error both stop the loop; the bytes read until then are returned,
        // so the result can be shorter than the limit or empty.
        if (n <= 0)
            break;
        filled += n;
    }
    head.resize(filled);
    return head;
}

} // namespace

PreviewContent PreviewContent::load(const QString& path, QSize imageBound)
{
    if (path.isEmpty())
        return loadNativePath(QByteArray(), imageBound);
    return loadNativePath(QFile::encodeName(path), imageBound);
}

PreviewContent PreviewContent::loadNativePath(const QByteArray& native, QSize imageBound)
{
    PreviewContent c;
    // The decoded path is for display and for the name. The system calls use the native bytes, so
    // a name that does not decode cleanly can still be opened.
    const QString path = QFile::decodeName(native);
    c.path_ = path;
    c.name_ = QFileInfo(path).fileName();
    // "/" and paths ending in a slash have no file name, so the whole path serves as the name.
    if (c.name_.isEmpty())
        c.name_ = path;

    const QMimeDatabase types;
    struct stat st {};
    // stat() follows symbolic links, so a dangling link counts as missing, as does a path in a
    // folder that may not be searched.
    if (native.isEmpty() || ::stat(native.constData(), &st) != 0) {
        c.kind_ = Kind::Missing;
        return c;
    }
    c.modified_ = modificationTime(st);
    // Every return from here on leaves at least this kind; only a decoded image or a text type
    // replaces it.
    c.kind_ = Kind::Info;

    auto setType = [&c](const QMimeType& type) {
        c.typeName_ = type.name();
        c.typeDescription_ = type.comment();
    };

    if (S_ISDIR(st.st_mode)) {
        c.isFolder_ = true;
        setType(types.mimeTypeForName(QStringLiteral("inode/directory")));
        return c;
    }
    c.size_ = static_cast<int64_t>(st.st_size);
    if (!S_ISREG(st.st_mode)) {
        c.size_ = 0;
        setType(types.mimeTypeForName(specialTypeName(st.st_mode)));
        return c;
    }

    // O_NONBLOCK: should the path have turned into a pipe since the stat,
    // opening it still returns at once, and the fstat below refuses it.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Without the content only the name can tell the type; size and date from the stat are
        // kept.
        setType(types.mimeTypeForFile(c.name_, QMimeDatabase::MatchExtension));
        return c;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setType(types.mimeTypeForFile(c.name_, QMimeDatabase::MatchExtension));
        return c;
    }
    // Taken again from the open descriptor, so that size and date belong to the file whose bytes
    // are read, even if the path was replaced meanwhile.
    c.size_ = static_cast<int64_t>(st.st_size);
    c.modified_ = modificationTime(st);

    const QByteArray head = readHead(fd, kHeadLimit);
    const QMimeType type = types.mimeTypeForFileNameAndData(c.name_, head);
    setType(type);

    if (isImageType(type)) {
        QFile file;
        // Once opened, the QFile owns fd and closes it on return; if opening fails, fd is still
        // ours to close.
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return c;
        }
        QImageReader reader(&file);
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        // Only shrinks: 4000x3000 in a bound of 800x800 is decoded at 800x600. For 10000x2 in
        // 100x100 the height rounds to 0, which expandedTo() raises to 1.
        if (full.isValid() && imageBound.isValid() &&
            (full.width() > imageBound.width() || full.height() > imageBound.height()))
            reader.setScaledSize(full.scaled(imageBound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        QImage image = reader.read();
        // An image that fails to decode stays Kind::Info, with its type already set.
        if (!image.isNull()) {
            c.kind_ = Kind::Image;
            c.image_ = std::move(image);
            // The size from the file where the reader knows it, not that of the scaled image.
            c.imageSize_ = full.isValid() ? full : c.image_.size();
        }
        return c;
    }
    ::close(fd);

    if (type.inherits(QStringLiteral("text/plain"))) {
        c.kind_ = Kind::Text;
        // Compared with the bytes really read, so a read that broke off early counts as truncated
        // too.
        c.textIsTruncated_ = static_cast<int64_t>(st.st_size) > head.size();
        if (c.textIsTruncated_) {
            // A stateful decoder keeps a sequence cut at the end to itself.
            QStringDecoder decoder(QStringDecoder::Utf8);
            c.text_ = decoder.decode(head);
        } else {
            // Nothing was cut here, so an incomplete sequence at the end belongs to the file and
            // shows as a replacement character.
            c.text_ = QString::fromUtf8(head);
        }
    }
    return c;
}
