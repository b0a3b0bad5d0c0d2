/*
 * Reads a result file, either a stored archive or an ncdu export, and stores its tree again under
 * the key of a new record. importFile refuses what is not a regular file, picks the reader by the
 * file's first bytes, builds the record from the tree's root and writes the tree last. A failure
 * at any step returns a result with a message and no record.
 */
#include "history/TALVENHistoryImporter.h"

#include "scan/VNTArchiveFileSource.h"
#include "scan/VNTArchiveFormat.h"
#include "scan/VNTNcduReader.h"
#include "scan/VNTSizeMeasure.h"
#include "scan/VNTSizeText.h"
#include "scan/VNTTreeArchive.h"

#include <QFile>
#include <QSysInfo>

#include <sys/stat.h>

#include <cstring>

namespace {

std::string bytesOf(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString textOf(const std::string& bytes)
{
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Whether the file starts as one of our archives does.
bool isArchive(const QString& file)
{
    // A file that cannot be opened counts as no archive, so the ncdu reader gets it next.
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // A file shorter than the magic gives fewer bytes; the size test comes first so that memcmp
    // never reads past them.
    const QByteArray head = in.read(sizeof VNTArchiveFormat::kMagic);
    return head.size() == qsizetype(sizeof VNTArchiveFormat::kMagic) &&
           std::memcmp(head.constData(), VNTArchiveFormat::kMagic, sizeof VNTArchiveFormat::kMagic) == 0;
}

} // namespace

TALVENHistoryImporter::Result TALVENHistoryImporter::importFile(const QString& file, const QString& resultFolder,
                                                                const QString& localHost)
{
    Result result;
    // Only a regular file: reading a named pipe would wait for a writer that
    // may never come, and a device or a socket is no result.
    struct stat info {};
    // stat follows links, so a link to a regular file passes. When stat itself fails, the file
    // goes on to the readers.
    if (::stat(bytesOf(file).c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        const char* kind = VNTArchiveFileSource::kindOfFile(info.st_mode);
        result.error = kind ? QStringLiteral("%1 cannot be imported: it is %2, not a regular file")
                                  .arg(file, QString::fromLatin1(kind))
                            : QStringLiteral("%1 cannot be imported: it is not a regular file").arg(file);
        return result;
    }
    std::string error;
    std::shared_ptr<VNTFileContainer> root;
    if (isArchive(file)) {
        root = VNTTreeArchive::readRootFromFile(bytesOf(file), &error);
    } else {
        // As the window counts sizes: the files' lengths (ncdu's asize).
        root = VNTNcduReader::readFile(bytesOf(file), {}, &error);
    }
    if (!root) {
        // The readers name the file; the message names it once.
        QString why = textOf(error);
        // For "/tmp/a.json" the error "/tmp/a.json: bad value" is cut to "bad value".
        const QString named = file + QStringLiteral(": ");
        if (why.startsWith(named))
            why = why.mid(named.size());
        // Both values go in with one arg call, so a "%2" inside the file name is not taken for a
        // placeholder.
        result.error = QStringLiteral("%1 cannot be imported: %2").arg(file, why);
        return result;
    }
    // The total passes through a double below, which holds whole bytes exactly up to 2^53.
    const uint64_t total = root->valueOfSubitems();
    // The constructor makes a fresh key and takes the present time, so the record is dated by its
    // import, and importing one file twice gives two records.
    auto record = std::make_shared<TALVENHistoryItem>(
        QString::fromUtf8(root->itemName().data(), static_cast<qsizetype>(root->itemName().size())),
        QString::fromStdString(VNTSizeText(VNTNumber::fromDouble(double(total)), kVNTLabelSizeMarkers) +
                               std::string(VNTSizeMeasureSuffix(root->sizeMeasure()))));
    const QString host = QString::fromUtf8(root->scanHost().data(), static_cast<qsizetype>(root->scanHost().size()));
    if (host != localHost)
        record->setScanHost(host);
    // The tree is written before the record is handed out: a caller that gets a record also has
    // its result file.
    const QString destination = TALVENHistoryItem::scanFilePathForKey(resultFolder, record->scanKey());
    if (destination.isEmpty() || !VNTTreeArchive::writeRootToFile(*root, bytesOf(destination), &error)) {
        result.error = QStringLiteral("%1 was read but could not be stored: %2")
                           .arg(file, destination.isEmpty() ? QStringLiteral("the document directory is not known")
                                                            : textOf(error));
        return result;
    }
    result.record = std::move(record);
    return result;
}

QString TALVENHistoryImporter::localHostName()
{
    return QSysInfo::machineHostName();
}
