// The history list: loading (and keeping an unreadable file out of harm's
// way), saving, removal with the result files, and the listener's reports.

#include "history/TALVENHistoryStore.h"

#include "history/TALVENHistoryListener.h"
#include "platform/DocumentDirectory.h"
#include "platform/PathBytes.h"
#include "scan/VNTKeyedArchiver.h"
#include "scan/VNTKeyedUnarchiver.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtDebug>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace {

const QString kArchiveName = QStringLiteral("scanHistory.archive");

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
        items.push_back(std::move(item));
    }
    return items;
}

// Renames `from` to `to` unless `to` exists; errno tells why it did not.
bool renameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without RENAME_NOREPLACE: a hard link fails just the same
    // when the name is taken.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

} // namespace

void TALVENHistoryStore::tellStoreUpdated() const
{
    if (TALVENHistoryListener* listener = listener_.load())
        listener->historyStoreUpdated();
}

void TALVENHistoryStore::tellRecordRemoved(const QString& key) const
{
    if (TALVENHistoryListener* listener = listener_.load())
        listener->reloadHistoryDelete(key);
}

TALVENHistoryStore& TALVENHistoryStore::sharedStore()
{
    // A function-local static is made exactly once even when threads race.
    static TALVENHistoryStore* store = new TALVENHistoryStore(documentDirectory());
    return *store;
}

TALVENHistoryStore::TALVENHistoryStore()
{
    throw SingletonError();
}

TALVENHistoryStore::TALVENHistoryStore(QString folder, TALVENHistoryListener* listener)
    : listener_(listener)
    , folder_(std::move(folder))
{
    load();
}

void TALVENHistoryStore::load()
{
    const std::string path = PathBytes::fromPath(itemArchivePath());
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 && errno == ENOENT)
        return;  // no history yet

    std::string error;
    if (std::optional<std::vector<ItemPointer>> items = readItems(path, error)) {
        privateItems_ = std::move(*items);
        return;
    }

    // The file is there but cannot be read: damaged, cut short, or written by
    // a later version. Saving would replace it, so it goes aside first, under
    // a name no earlier one has.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = itemArchivePath() + QStringLiteral(".unreadable-") + stamp;
    int renameError = 0;
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const QString candidate = attempt == 1 ? base : base + QLatin1Char('-') + QString::number(attempt);
        if (renameWithoutReplacing(path, PathBytes::fromPath(candidate))) {
            unreadableArchivePath_ = candidate;
            qWarning().noquote()
                << QStringLiteral("The scan history cannot be read (%1); it was kept as %2 and a new one begun.")
                       .arg(QString::fromStdString(error), candidate);
            return;
        }
        renameError = errno;
        if (renameError != EEXIST)
            break;
    }
    savingRefused_ = true;
    qWarning().noquote()
        << QStringLiteral("The scan history cannot be read (%1) nor moved aside (%2); it will not be saved over.")
               .arg(QString::fromStdString(error), QString::fromLocal8Bit(std::strerror(renameError)));
}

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
    if (!item)
        return;
    const QString key = item->scanKey();
    const QString resultFile = TALVENHistoryItem::scanFilePathForKey(folder_, key);
    if (!resultFile.isEmpty())
        ::unlink(PathBytes::fromPath(resultFile).c_str());  // already gone or not removable: the record goes all the same
    {
        std::lock_guard lock(itemsMutex_);
        std::erase(privateItems_, item);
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
        found = *match;
    }
    removeItem(found);
}

void TALVENHistoryStore::removeAllScans()
{
    for (const ItemPointer& item : allItems())
        removeItem(item);
}

QString TALVENHistoryStore::itemArchivePath() const
{
    return folder_ + QLatin1Char('/') + kArchiveName;
}

TALVENHistoryStore::SaveResult TALVENHistoryStore::saveChanges()
{
    std::lock_guard saveLock(saveMutex_);
    if (savingRefused_)
        return SaveResult::failure(QStringLiteral("the unreadable history in %1 could not be moved aside, so it is not "
                                                  "saved over")
                                       .arg(itemArchivePath()));
    const std::vector<ItemPointer> items = allItems();
    QDir().mkpath(folder_);
    std::string error;
    const bool saved = VNTKeyedArchiver::archiveRootToFile(
        PathBytes::fromPath(itemArchivePath()),
        [&items](VNTKeyedArchiver& archiver) {
            archiver.beginArray("", items.size());
            for (const ItemPointer& item : items)
                archiver.encodeObject("", item.get(), TALVENHistoryItem::kClassName,
                                      [&item](VNTKeyedArchiver& coder) { item->encodeWithCoder(coder); });
            archiver.endArray();
        },
        &error);
    if (!saved)
        return SaveResult::failure(QString::fromStdString(error));
    return SaveResult();
}

TALVENHistoryStore::ItemPointer TALVENHistoryStore::getMostRecentScan() const
{
    std::vector<ItemPointer> items = allItems();
    TALVENHistoryItem::sortItems(items, QStringLiteral("scanDate"), false);
    return items.empty() ? nullptr : items.front();
}

TALVENHistoryStore::ItemPointer TALVENHistoryStore::itemForKey(const QString& key) const
{
    std::lock_guard lock(itemsMutex_);
    for (const ItemPointer& item : privateItems_)
        if (item->scanKey() == key)
            return item;
    return nullptr;
}
