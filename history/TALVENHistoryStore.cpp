// The history list: loading (and keeping an unreadable file out of harm's
// way), saving merged with what other writers left in the file, removal with
// the result files and bookmarks, records taken back from result files that
// lost theirs, and the listener's reports.

#include "history/TALVENHistoryStore.h"

#include "history/TALVENHistoryListener.h"
#include "platform/DocumentDirectory.h"
#include "platform/UserDefaults.h"
#include "scan/VNTKeyedArchiver.h"
#include "scan/VNTKeyedUnarchiver.h"
#include "scan/VNTNumber.h"
#include "scan/VNTSizeMeasure.h"
#include "scan/VNTSizeText.h"
#include "scan/VNTTreeArchive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QFileInfo>
#include <QtDebug>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace {

const QString kArchiveName = QStringLiteral("scanHistory.archive");
const QString kLockName = QStringLiteral("scanHistory.archive.lock");
const QString kResultSuffix = QStringLiteral(".archive");

// The POSIX calls and the archiver take paths as bytes, so each QString path goes through here
// first.
std::string bytesOf(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The records of a history file, or nothing with `error` saying why. Only a
// list made wholly of records is taken: anything else in it would be lost at
// the next save.
std::optional<std::vector<TALVENHistoryStore::ItemPointer>> readItems(const std::string& path, std::string& error)
{
    VNTKeyedUnarchiver unarchiver;
    unarchiver.registerClass(TALVENHistoryItem::kClassName,
                             [](VNTKeyedUnarchiver& coder) -> std::shared_ptr<void> {
                                 return TALVENHistoryItem::decodeWithCoder(coder);
                             });
    const std::optional<VNTArchiveValue> root = unarchiver.decodeRootFromFile(path, &error);
    if (!root)
        return std::nullopt;
    const std::vector<VNTArchiveValue>* list = root->array();
    if (!list) {
        error = "the root value is not a list";
        return std::nullopt;
    }
    std::vector<TALVENHistoryStore::ItemPointer> items;
    items.reserve(list->size());
    for (const VNTArchiveValue& value : *list) {
        auto item = value.objectOfClass<TALVENHistoryItem>(TALVENHistoryItem::kClassName);
        if (!item) {
            error = "entry " + std::to_string(items.size()) + " of the list is not a scan record";
            return std::nullopt;
        }
        // A record whose key is not of the form records are made with names
        // no result of its own, and removing it could delete another file.
        if (!TALVENHistoryItem::isWellFormedKey(item->scanKey())) {
            qWarning().noquote() << QStringLiteral("The scan history holds a record of %1 with the damaged key \"%2\"; it is left out.")
                                        .arg(item->scanPath(), item->scanKey());
            continue;
        }
        items.push_back(std::move(item));
    }
    return items;
}

// Renames `from` to `to` unless `to` exists; errno tells why it did not.
bool renameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these two errors mean that the call or its flag is not supported. Any other, such as
    // EEXIST, is the final answer and stays in errno for load() to read.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without RENAME_NOREPLACE: a hard link fails just the same
    // when the name is taken.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

// An exclusive flock on the history's lock file for as long as it lives.
// flock locks belong to the open file, so two stores in one process exclude
// each other as two processes do. Without a lock file (a read-only folder)
// the work goes ahead unlocked: there is nothing another writer could do
// there either.
class HistoryFileLock {
public:
    explicit HistoryFileLock(const QString& path)
    {
        fd_ = ::open(bytesOf(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return;
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~HistoryFileLock()
    {
        if (fd_ >= 0)
            ::close(fd_);  // releases the lock
    }
    HistoryFileLock(const HistoryFileLock&) = delete;
    HistoryFileLock& operator=(const HistoryFileLock&) = delete;

private:
    int fd_ = -1;
};

QSet<QString> keysOf(const std::vector<TALVENHistoryStore::ItemPointer>& items)
{
    QSet<QString> keys;
    for (const TALVENHistoryStore::ItemPointer& item : items)
        keys.insert(item->scanKey());
    return keys;
}

// Moves an unreadable history aside under a name no earlier one has; the
// new name, or empty with errno telling why not.
QString moveAside(const QString& path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = path + QStringLiteral(".unreadable-") + stamp;
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const QString candidate = attempt == 1 ? base : base + QLatin1Char('-') + QString::number(attempt);
        if (renameWithoutReplacing(bytesOf(path), bytesOf(candidate)))
            return candidate;
        if (errno != EEXIST)
            break;
    }
    return QString();
}

// Call this without itemsMutex_ held: a listener that asks for allItems() during the report would
// otherwise lock the same mutex twice and hang.
void tellStoreUpdated()
{
    if (TALVENHistoryListener* listener = TALVENHistoryListener::current())
        listener->historyStoreUpdated();
}

void tellRecordRemoved(const QString& key)
{
    if (TALVENHistoryListener* listener = TALVENHistoryListener::current())
        listener->reloadHistoryDelete(key);
}

} // namespace

TALVENHistoryStore& TALVENHistoryStore::sharedStore()
{
    // A function-local static is made exactly once even when threads race.
    static TALVENHistoryStore* store =
        new TALVENHistoryStore(OnFolder{}, documentDirectory(), &UserDefaults::standardUserDefaults());
    return *store;
}

TALVENHistoryStore::TALVENHistoryStore()
{
    throw SingletonError();
}

TALVENHistoryStore::TALVENHistoryStore(OnFolder, QString folder, UserDefaults* defaults)
    : folder_(std::move(folder))
    , defaults_(defaults)
{
    load();
}

void TALVENHistoryStore::load()
{
    const HistoryFileLock lock(lockFilePath());
    bool unreadable = false;
    QString aside;
    std::optional<std::vector<ItemPointer>> items = readFileLocked(unreadable, aside);
    if (unreadable) {
        unreadableArchivePath_ = aside;
        savingRefused_ = aside.isEmpty();
        return;
    }
    if (items) {
        privateItems_ = std::move(*items);
        keysOnDisk_ = keysOf(privateItems_);
    }
}

std::optional<std::vector<TALVENHistoryStore::ItemPointer>> TALVENHistoryStore::readFileLocked(bool& unreadable,
                                                                                              QString& aside)
{
    unreadable = false;
    const std::string path = bytesOf(itemArchivePath());
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 && errno == ENOENT)
        return std::nullopt;  // no history yet
    // Something other than a file in its place is no damaged history to
    // keep: it is left for the save to fail on, with the system's reason.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return std::nullopt;

    std::string error;
    if (std::optional<std::vector<ItemPointer>> items = readItems(path, error))
        return items;

    // The file is there but cannot be read: damaged, cut short, or written by
    // a later version. Saving would replace it, so it goes aside first.
    unreadable = true;
    aside = moveAside(itemArchivePath());
    if (!aside.isEmpty()) {
        qWarning().noquote()
            << QStringLiteral("The scan history cannot be read (%1); it was kept as %2 and a new one begun.")
                   .arg(QString::fromStdString(error), aside);
    } else {
        qWarning().noquote()
            << QStringLiteral("The scan history cannot be read (%1) nor moved aside (%2); it will not be saved over.")
                   .arg(QString::fromStdString(error), QString::fromLocal8Bit(std::strerror(errno)));
    }
    return std::nullopt;
}

// Copies the pointers under the lock, so callers can walk the result while other threads change
// the list.
std::vector<TALVENHistoryStore::ItemPointer> TALVENHistoryStore::allItems() const
{
    std::lock_guard lock(itemsMutex_);
    return privateItems_;
}

void TALVENHistoryStore::addItem(ItemPointer item)
{
    if (!item)
        return;
    {
        std::lock_guard lock(itemsMutex_);
        privateItems_.push_back(std::move(item));
    }
    tellStoreUpdated();
}

void TALVENHistoryStore::removeItem(const ItemPointer& item)
{
    removeOne(item, true);
}

void TALVENHistoryStore::removeOne(const ItemPointer& item, bool synchronizeDefaults)
{
    if (!item)
        return;
    const QString key = item->scanKey();
    const QString resultFile = TALVENHistoryItem::scanFilePathForKey(folder_, key);
    if (!resultFile.isEmpty())
        ::unlink(bytesOf(resultFile).c_str());  // already gone or not removable: the record goes all the same
    {
        std::lock_guard lock(itemsMutex_);
        std::erase(privateItems_, item);
    }
    // The folder's bookmark was kept for this record's previews alone.
    if (defaults_ && !key.isEmpty()) {
        defaults_->removeObjectForKey(key);
        if (synchronizeDefaults)
            defaults_->synchronize();
    }
    if (const SaveResult saved = saveChanges(); !saved)
        qWarning().noquote() << QStringLiteral("The scan history could not be saved: %1").arg(saved.error());
    tellRecordRemoved(key);
}

void TALVENHistoryStore::removeItemWithKey(const QString& key)
{
    ItemPointer found;
    {
        std::lock_guard lock(itemsMutex_);
        const auto match = std::find_if(privateItems_.begin(), privateItems_.end(),
                                        [&key](const ItemPointer& item) { return item->scanKey() == key; });
        if (match == privateItems_.end())
            return;
        // The shared pointer keeps the record alive after the lock is released. The lock must be
        // released first, since removeItem takes the same mutex.
        found = *match;
    }
    removeItem(found);
}

void TALVENHistoryStore::removeAllScans()
{
    // The settings file is written once at the end, not once a record.
    const std::vector<ItemPointer> items = allItems();
    for (const ItemPointer& item : items)
        removeOne(item, false);
    if (defaults_ && !items.empty())
        defaults_->synchronize();
}

QString TALVENHistoryStore::itemArchivePath() const
{
    return folder_ + QLatin1Char('/') + kArchiveName;
}

QString TALVENHistoryStore::lockFilePath() const
{
    return folder_ + QLatin1Char('/') + kLockName;
}

TALVENHistoryStore::SaveResult TALVENHistoryStore::saveChanges()
{
    std::lock_guard saveLock(saveMutex_);
    if (savingRefused_)
        return SaveResult::failure(QStringLiteral("the unreadable history in %1 could not be moved aside, so it is not "
                                                  "saved over")
                                       .arg(itemArchivePath()));
    QDir().mkpath(folder_);
    bool othersChanged = false;
    {
        const HistoryFileLock lock(lockFilePath());
        const std::vector<ItemPointer> mine = allItems();

        // What the file holds now. Missing, or unreadable (and moved aside),
        // it tells nothing new: the list is written as this store knows it.
        bool unreadable = false;
        QString aside;
        std::optional<std::vector<ItemPointer>> theirs = readFileLocked(unreadable, aside);
        if (unreadable && aside.isEmpty()) {
            savingRefused_ = true;
            return SaveResult::failure(QStringLiteral("the unreadable history in %1 could not be moved aside, so it "
                                                      "is not saved over")
                                           .arg(itemArchivePath()));
        }
        if (unreadable) {
            std::lock_guard lock(itemsMutex_);
            unreadableArchivePath_ = aside;
        }

        // A record here that was on disk at the last read and is gone from it
        // now was removed by another writer; a record on disk that was not
        // there at the last read, and that this list lacks, was added by one.
        std::vector<ItemPointer> dropped;
        std::vector<ItemPointer> merged;
        std::vector<ItemPointer> broughtIn;
        if (theirs) {
            const QSet<QString> theirKeys = keysOf(*theirs);
            for (const ItemPointer& item : mine) {
                if (keysOnDisk_.contains(item->scanKey()) && !theirKeys.contains(item->scanKey()))
                    dropped.push_back(item);
                else
                    merged.push_back(item);
            }
            const QSet<QString> myKeys = keysOf(mine);
            for (const ItemPointer& item : *theirs) {
                if (!keysOnDisk_.contains(item->scanKey()) && !myKeys.contains(item->scanKey()))
                    broughtIn.push_back(item);
            }
            merged.insert(merged.end(), broughtIn.begin(), broughtIn.end());
        } else {
            merged = mine;
        }

        std::string error;
        const bool saved = VNTKeyedArchiver::archiveRootToFile(
            bytesOf(itemArchivePath()),
            [&merged](VNTKeyedArchiver& archiver) {
                archiver.beginArray("", merged.size());
                for (const ItemPointer& item : merged)
                    archiver.encodeObject("", item.get(), TALVENHistoryItem::kClassName,
                                          [&item](VNTKeyedArchiver& coder) { item->encodeWithCoder(coder); });
                archiver.endArray();
            },
            &error);
        if (!saved)
            return SaveResult::failure(QString::fromStdString(error));
        keysOnDisk_ = keysOf(merged);

        // The list takes in the other writers' changes. Records added or
        // removed here while the file was written are left as they are: the
        // next save carries them.
        if (!dropped.empty() || !broughtIn.empty()) {
            std::lock_guard lock(itemsMutex_);
            for (const ItemPointer& item : dropped)
                std::erase(privateItems_, item);
            privateItems_.insert(privateItems_.end(), broughtIn.begin(), broughtIn.end());
            othersChanged = true;
        }
    }
    if (othersChanged)
        tellStoreUpdated();
    return SaveResult();
}

int TALVENHistoryStore::takeBackOrphanedResults(std::chrono::seconds minimumAge)
{
    const QDir folder(folder_);
    const QStringList files =
        folder.entryList({QStringLiteral("*") + kResultSuffix}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    const QDateTime newest = QDateTime::currentDateTimeUtc().addSecs(-minimumAge.count());
    std::vector<ItemPointer> found;
    for (const QString& name : files) {
        const QString key = name.left(name.size() - kResultSuffix.size());
        if (!TALVENHistoryItem::isWellFormedKey(key) || itemForKey(key))
            continue;
        const QString path = folder.filePath(name);
        const QFileInfo info(path);
        if (info.lastModified().toUTC() > newest)
            continue;
        std::string error;
        const std::shared_ptr<VNTFileContainer> root = VNTTreeArchive::readRootFromFile(bytesOf(path), &error);
        if (!root) {
            qWarning().noquote() << QStringLiteral("A result file that no record names cannot be read: %1")
                                        .arg(QString::fromStdString(error));
            continue;
        }
        const std::string_view folderBytes = root->itemName();
        auto item = std::make_shared<TALVENHistoryItem>();
        item->setScanPath(QString::fromUtf8(folderBytes.data(), static_cast<qsizetype>(folderBytes.size())));
        item->setScanTotal(QString::fromStdString(
            VNTSizeText(VNTNumber::fromDouble(static_cast<double>(root->valueOfSubitems())), kVNTLabelSizeMarkers) +
            std::string(VNTSizeMeasureSuffix(root->sizeMeasure()))));
        item->setScanKey(key);
        item->setScanDate(info.lastModified());
        // An imported result of another machine says which one.
        const QString host = QString::fromStdString(root->scanHost());
        if (!host.isEmpty() && host != QSysInfo::machineHostName())
            item->setScanHost(host);
        found.push_back(std::move(item));
    }
    int added = 0;
    {
        std::lock_guard lock(itemsMutex_);
        for (ItemPointer& item : found) {
            // Not when its record came in meanwhile (another writer's save).
            const bool known = std::any_of(privateItems_.begin(), privateItems_.end(),
                                           [&item](const ItemPointer& has) { return has->scanKey() == item->scanKey(); });
            if (!known) {
                privateItems_.push_back(item);
                ++added;
            }
        }
    }
    if (added == 0)
        return 0;
    if (const SaveResult saved = saveChanges(); !saved)
        qWarning().noquote() << QStringLiteral("The scan history could not be saved: %1").arg(saved.error());
    tellStoreUpdated();
    return added;
}

QString TALVENHistoryStore::unreadableArchivePath() const
{
    std::lock_guard lock(itemsMutex_);
    return unreadableArchivePath_;
}

std::optional<uint64_t> TALVENHistoryStore::storedSizeOfItem(const TALVENHistoryItem& item) const
{
    const QString file = TALVENHistoryItem::scanFilePathForKey(folder_, item.scanKey());
    struct stat info {};
    if (file.isEmpty() || ::stat(bytesOf(file).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return static_cast<uint64_t>(info.st_size);
}

TALVENHistoryStore::ItemPointer TALVENHistoryStore::getMostRecentScan() const
{
    std::vector<ItemPointer> items = allItems();
    // Sorts its own copy, newest first. The sort is stable, so of two equal dates the one earlier
    // in the list wins, and an undated record is returned only when none has a date.
    TALVENHistoryItem::sortItems(items, QStringLiteral("scanDate"), false);
    return items.empty() ? nullptr : items.front();
}

// The returned pointer shares ownership, so the record stays valid even if another thread removes
// it from the list right afterwards.
TALVENHistoryStore::ItemPointer TALVENHistoryStore::itemForKey(const QString& key) const
{
    std::lock_guard lock(itemsMutex_);
    for (const ItemPointer& item : privateItems_)
        if (item->scanKey() == key)
            return item;
    return nullptr;
}
