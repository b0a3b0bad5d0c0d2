// What the preview panel shows for one item, read with bounded reads: a
// decoded image no larger than asked, the start of a text file, or the item's
// facts (name, size, kind, date) for anything else.
// load() touches no widget and may run on any thread.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>

class PreviewContent {
public:
    enum class Kind { Image, Text, Info, Missing };

    // The most bytes of a file that are ever read for text or for guessing
    // its type.
    static constexpr int64_t kHeadLimit = 64 * 1024;

    // Reads what the item at `path` shows. Only regular files are opened (a
    // named pipe or a device is never read, so it cannot block); an image is
    // decoded at a size that fits `imageBound` when that is valid.
    static PreviewContent load(const QString& path, QSize imageBound);
    // The same for a path given as bytes, exactly as on disk; path() and
    // name() are then their display forms.
    static PreviewContent loadNativePath(const QByteArray& nativePath, QSize imageBound);

    Kind kind() const { return kind_; }
    const QString& path() const { return path_; }
    const QString& name() const { return name_; }
    bool isFolder() const { return isFolder_; }
    // Bytes of a file; -1 for a folder or a missing item.
    int64_t size() const { return size_; }
    // The type's description, e.g. "PNG image"; the type's name, e.g. "image/png".
    const QString& typeDescription() const { return typeDescription_; }
    const QString& typeName() const { return typeName_; }
    // Invalid for a missing item.
    const QDateTime& modified() const { return modified_; }

    // Image: the decoded image and the size the file holds.
    const QImage& image() const { return image_; }
    QSize imageSize() const { return imageSize_; }

    // Text: the start of the file, decoded as UTF-8 (a character cut by the
    // limit is left out), and whether the file goes on past it.
    const QString& text() const { return text_; }
    bool textIsTruncated() const { return textIsTruncated_; }

private:
    Kind kind_ = Kind::Missing;
    QString path_;
    QString name_;
    bool isFolder_ = false;
    int64_t size_ = -1;
    QString typeDescription_;
    QString typeName_;
    QDateTime modified_;
    QImage image_;
    QSize imageSize_;
    QString text_;
    bool textIsTruncated_ = false;
};
