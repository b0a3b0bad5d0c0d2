// Records of folder scans: keys, archiving, sort values and description.

#include "history/TALVENHistoryItem.h"

#include "platform/AppPreferences.h"
#include "platform/DocumentDirectory.h"
#include "scan/VNTKeyedArchiver.h"
#include "scan/VNTKeyedUnarchiver.h"

#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>

namespace {

// Callers test isValid first, as an invalid date has no moment to store. Milliseconds are all a
// QDateTime holds, so nothing is lost.
VNTArchiveDate archiveDateOf(const QDateTime& date)
{
    return VNTArchiveDate(std::chrono::milliseconds(date.toMSecsSinceEpoch()));
}

QDateTime dateOf(VNTArchiveDate date)
{
    // floor, so that a moment before 1970 keeps its millisecond
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(date.time_since_epoch());
    // A moment 1.5 ms before 1970 becomes -2 here, where a plain cast would round towards zero and
    // give -1.
    return QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::UTC);
}

// Keeps null and empty text apart: null is written as an archive null, an empty string as text.
void encodeTextOrNull(VNTKeyedArchiver& coder, const char* key, const QString& text)
{
    if (text.isNull())
        coder.encodeNull(key);
    else
        coder.encodeText(key, text.toUtf8().toStdString());
}

// When nothing is decoded the result is a null QString, which orNull later prints as "(null)".
QString textOf(const VNTKeyedUnarchiver& coder, const char* key)
{
    const std::optional<std::string> text = coder.decodeText(key);
    return text ? QString::fromStdString(*text) : QString();
}

QString orNull(const QString& text)
{
    return text.isNull() ? QStringLiteral("(null)") : text;
}

} // namespace

TALVENHistoryItem::TALVENHistoryItem(QString path, QString total)
    : scanPath_(std::move(path)), scanTotal_(std::move(total)), scanDate_(QDateTime::currentDateTimeUtc())
{
    // The older systems make the key themselves; the form is the same.
    const AppPreferences* preferences = AppPreferences::current();
    // Without installed preferences the key comes from QUuid. Its text is in lower case, and
    // isWellFormedKey refuses that, hence toUpper.
    if (preferences && preferences->run10p7Mode())
        scanKey_ = UUIDString();
    else
        scanKey_ = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString TALVENHistoryItem::UUIDString()
{
    // Four 32-bit words from the system's generator give the 16 bytes, lowest byte of each word
    // first: byte 6 is word 1 shifted right by 16.
    std::array<quint32, 4> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::array<uint8_t, 16> bytes;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4)));
    // Only the upper four bits are replaced: 0xA7 becomes 0x47, so the 13th hex digit is always 4.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4: random
    // Only the top two bits are set: 0xFF becomes 0xBF, so the 17th hex digit is 8, 9, A or B.
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80);  // the RFC 4122 variant

    static constexpr char kDigits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(36);
    // Dashes before bytes 4, 6, 8 and 10 land at text positions 8, 13, 18 and 23, the ones
    // isWellFormedKey checks; 32 digits and 4 dashes make the 36 characters.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += QLatin1Char('-');
        text += QLatin1Char(kDigits[bytes[i] >> 4]);
        text += QLatin1Char(kDigits[bytes[i] & 0x0f]);
    }
    return text;
}

// Checks the form only, not the version or variant digits. Since just 0-9, A-F and the four dashes
// pass, a key can hold no slash or dot and cannot lead out of the folder it is joined to.
bool TALVENHistoryItem::isWellFormedKey(const QString& key)
{
    if (key.size() != 36)
        return false;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != QLatin1Char('-'))
                return false;
        } else if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                     (c >= QLatin1Char('A') && c <= QLatin1Char('F')))) {
            return false;
        }
    }
    return true;
}

// Path, total, key and date are written in every case, as null when there is none; host, change
// date and entry count only when set. The names must stay the same as in decodeWithCoder, or
// stored records lose those fields.
void TALVENHistoryItem::encodeWithCoder(VNTKeyedArchiver& coder) const
{
    encodeTextOrNull(coder, "scanPath", scanPath_);
    encodeTextOrNull(coder, "scanTotal", scanTotal_);
    encodeTextOrNull(coder, "scanKey", scanKey_);
    if (scanDate_.isValid())
        coder.encodeDate("scanDate", archiveDateOf(scanDate_));
    else
        coder.encodeNull("scanDate");
    if (!scanHost_.isEmpty())
        coder.encodeText("scanHost", scanHost_.toUtf8().toStdString());
    if (scanChanged_.isValid())
        coder.encodeDate("scanChanged", archiveDateOf(scanChanged_));
    // 0 stands for no count: it is left out here, and decoding turns a missing value back into 0.
    if (scanEntries_ > 0)
        coder.encodeUnsigned("scanEntries", scanEntries_);
}

// The key is taken as it stands, well formed or not; scanFilePathForKey checks it when a path is
// asked for.
std::shared_ptr<TALVENHistoryItem> TALVENHistoryItem::decodeWithCoder(const VNTKeyedUnarchiver& coder)
{
    auto item = std::make_shared<TALVENHistoryItem>();
    item->scanPath_ = textOf(coder, "scanPath");
    item->scanTotal_ = textOf(coder, "scanTotal");
    item->scanKey_ = textOf(coder, "scanKey");
    if (const std::optional<VNTArchiveDate> date = coder.decodeDate("scanDate"))
        item->scanDate_ = dateOf(*date);
    item->scanHost_ = textOf(coder, "scanHost");
    if (const std::optional<VNTArchiveDate> changed = coder.decodeDate("scanChanged"))
        item->scanChanged_ = dateOf(*changed);
    item->scanEntries_ = coder.decodeUnsigned("scanEntries").value_or(0);
    return item;
}

// Host "nas" and path "/srv" show as "nas:/srv"; without a host the path stands alone.
QString TALVENHistoryItem::displayPath() const
{
    return scanHost_.isEmpty() ? scanPath_ : scanHost_ + QLatin1Char(':') + scanPath_;
}

// The same path on two machines is two folders. A null host equals an empty one in QString's
// comparison, so records without a host match either way.
bool TALVENHistoryItem::isSameFolder(const TALVENHistoryItem& other) const
{
    return scanHost_ == other.scanHost_ && scanPath_ == other.scanPath_;
}

// Empty when the key is malformed, so callers have to test the path before using it.
QString TALVENHistoryItem::scanFilePath() const
{
    return scanFilePathForKey(documentDirectory(), scanKey_);
}

QString TALVENHistoryItem::scanFilePathForKey(const QString& folder, const QString& key)
{
    // Only a key of the form the records are made with: any other ("scanhome",
    // "scanHistory", "..") could name another stored file of the folder.
    if (!isWellFormedKey(key))
        return {};
    return folder + QLatin1Char('/') + key + QStringLiteral(".archive");
}

// Knows the same two keys as sortItems; any other gives an invalid QVariant.
QVariant TALVENHistoryItem::valueForKey(const QString& key) const
{
    if (key == QLatin1String("scanPath"))
        return scanPath_;
    if (key == QLatin1String("scanDate"))
        return scanDate_;
    return {};
}

// Sorts in place, and an unknown key leaves the order as it was. The pointers are dereferenced
// unchecked, so none may be null.
void TALVENHistoryItem::sortItems(std::vector<std::shared_ptr<TALVENHistoryItem>>& items, const QString& key,
                                  bool ascending)
{
    using Item = std::shared_ptr<TALVENHistoryItem>;
    // Descending swaps the arguments instead of negating the result: a negated "less" would be
    // true for equal items, which std::stable_sort does not allow. Equal items thus keep their
    // earlier order in both directions.
    auto ordered = [ascending](const auto& less) {
        return [ascending, less](const Item& a, const Item& b) { return ascending ? less(*a, *b) : less(*b, *a); };
    };
    if (key == QLatin1String("scanPath")) {
        // Compares by character code, so "/Zoo" comes before "/apple".
        std::stable_sort(items.begin(), items.end(), ordered([](const TALVENHistoryItem& a, const TALVENHistoryItem& b) {
                             return QString::compare(a.scanPath_, b.scanPath_, Qt::CaseSensitive) < 0;
                         }));
    } else if (key == QLatin1String("scanDate")) {
        std::stable_sort(items.begin(), items.end(), ordered([](const TALVENHistoryItem& a, const TALVENHistoryItem& b) {
                             // A missing date counts as earlier than any real one, first when
                             // ascending and last when descending; two missing dates are equal.
                             if (!a.scanDate_.isValid() || !b.scanDate_.isValid())
                                 return !a.scanDate_.isValid() && b.scanDate_.isValid();
                             return a.scanDate_ < b.scanDate_;
                         }));
    }
}

QString TALVENHistoryItem::description() const
{
    // The "+0000" is fixed text, which toUTC makes true whatever zone the date is held in.
    const QString date = scanDate_.isValid()
                             ? scanDate_.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"))
                             : QStringLiteral("(null)");
    // The text begins with a line break, and the HOST and CHNG lines follow only when those values
    // are set.
    QString text = QStringLiteral("\nPATH: %1\nTOTL: %2\nUUID: %3\nDATE: %4")
                       .arg(orNull(scanPath_), orNull(scanTotal_), orNull(scanKey_), date);
    if (!scanHost_.isEmpty())
        text += QStringLiteral("\nHOST: ") + scanHost_;
    if (scanChanged_.isValid())
        text += QStringLiteral("\nCHNG: ") + scanChanged_.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
    return text;
}
