// One recorded folder scan: the folder's path, the total as display text, the
// moment it was recorded and its key, which also names its result file.
// A record is filled before it is shared; after that any thread may read it,
// and a setter may only be called by whoever still holds the only reference.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

class VNTKeyedArchiver;
class VNTKeyedUnarchiver;

class TALVENHistoryItem {
public:
    // The class name under which records are archived.
    static constexpr const char* kClassName = "TALVENHistoryItem";

    // Every field empty: what decoding starts from.
    TALVENHistoryItem() = default;
    // A new record of a completed scan, dated now, with a new key.
    TALVENHistoryItem(QString path, QString total);

    // A new random UUID as 36 characters, 8-4-4-4-12 upper-case hexadecimal
    // digits joined by hyphens.
    static QString UUIDString();
    // Whether `key` has exactly that form.
    static bool isWellFormedKey(const QString& key);

    QString scanPath() const { return scanPath_; }
    QString scanTotal() const { return scanTotal_; }
    QString scanKey() const { return scanKey_; }
    QDateTime scanDate() const { return scanDate_; }
    void setScanPath(QString path) { scanPath_ = std::move(path); }
    void setScanTotal(QString total) { scanTotal_ = std::move(total); }
    void setScanKey(QString key) { scanKey_ = std::move(key); }
    void setScanDate(QDateTime date) { scanDate_ = std::move(date); }
    // The machine the folder is on, for a result made elsewhere (imported);
    // empty for this machine's own scans.
    QString scanHost() const { return scanHost_; }
    void setScanHost(QString host) { scanHost_ = std::move(host); }
    // When entries of the result were moved to the trash or deleted from
    // the window (its result file keeps the change); invalid when the
    // result is as the scan found it.
    QDateTime scanChanged() const { return scanChanged_; }
    void setScanChanged(QDateTime date) { scanChanged_ = std::move(date); }
    // The files and folders the scan found, so that the next scan of the
    // folder can tell how far it has come; 0 when not known (older records).
    uint64_t scanEntries() const { return scanEntries_; }
    void setScanEntries(uint64_t entries) { scanEntries_ = entries; }

    // The folder as the history shows it: "HOST:PATH" for a result from
    // another machine, else the path.
    QString displayPath() const;
    // Whether two records are of one folder, the same path on the same
    // machine: only such records are compared with each other.
    bool isSameFolder(const TALVENHistoryItem& other) const;

    // Writes the keys "scanPath", "scanTotal", "scanKey" (text) and
    // "scanDate" (a date), in that order; an empty field is written as null.
    // "scanHost" (text) follows only for a record from another machine,
    // "scanChanged" (date) only for a result changed since its scan, and
    // "scanEntries" (unsigned) only when the count is known.
    void encodeWithCoder(VNTKeyedArchiver& coder) const;
    // A record from the values of the object being decoded; a key that is
    // absent or of another kind leaves its field empty.
    static std::shared_ptr<TALVENHistoryItem> decodeWithCoder(const VNTKeyedUnarchiver& coder);

    // The result file: the document directory, "/", the key and ".archive".
    // Empty unless the key is well formed (isWellFormedKey): a key read from
    // a damaged history could name another file ("scanhome", "../x").
    QString scanFilePath() const;
    // The same for a key in a given folder.
    static QString scanFilePathForKey(const QString& folder, const QString& key);

    // The sort values: "scanPath" gives the path (QString), "scanDate" the
    // date (QDateTime); any other key gives an invalid QVariant.
    QVariant valueForKey(const QString& key) const;
    // Sorts stably on "scanPath" (case-sensitive, by UTF-16 code unit) or
    // "scanDate" (chronological; a record without a date comes first);
    // any other key leaves the order as it is.
    static void sortItems(std::vector<std::shared_ptr<TALVENHistoryItem>>& items, const QString& key,
                          bool ascending);

    // "\nPATH: …\nTOTL: …\nUUID: …\nDATE: …", an empty field as "(null)".
    QString description() const;

private:
    QString scanPath_;
    QString scanTotal_;
    QString scanKey_;
    QDateTime scanDate_;
    QString scanHost_;
    QDateTime scanChanged_;
    uint64_t scanEntries_ = 0;
};
