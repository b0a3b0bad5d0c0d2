// The one list of recorded folder scans, read from "scanHistory.archive" in the
// document directory on first use and written back on request and after every
// removal; a removed record's result file and its folder bookmark go with it.
// Another process may keep the same history (a second Vantory, or one on
// another machine over a shared home): every read and write of the file is
// made under a lock on "scanHistory.archive.lock" beside it, and a save first
// reads the file again and merges, so that records another process added stay
// and records it removed do not come back.
// Any thread may call any method: one lock guards the list, saves are taken in
// turn, and the installed TALVENHistoryListener is told only after the lock
// is released.
#pragma once

#include "history/TALVENHistoryItem.h"

#include <QSet>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

class UserDefaults;

class TALVENHistoryStore {
public:
    // What plain construction throws: name() is "Singleton", what() the reason.
    class SingletonError : public std::logic_error {
    public:
        SingletonError() : std::logic_error("Use +[TALVENHistoryStore sharedStore]") {}
        static const char* name() { return "Singleton"; }
    };

    using ItemPointer = std::shared_ptr<TALVENHistoryItem>;

    // What a save came to: true when the list is on disk, else error() says
    // why, ending in the system's reason ("... : No space left on device").
    class SaveResult {
    public:
        SaveResult() = default;
        static SaveResult failure(QString error)
        {
            SaveResult result;
            result.error_ = error.isEmpty() ? QStringLiteral("the history could not be written") : std::move(error);
            return result;
        }
        bool ok() const { return error_.isEmpty(); }
        explicit operator bool() const { return ok(); }
        // Empty after a successful save.
        const QString& error() const { return error_; }

    private:
        QString error_;
    };

    // The process's store, made on the first call (once, also when threads
    // race to it) on the document directory, and never destroyed.
    static TALVENHistoryStore& sharedStore();

    // Always throws SingletonError: the store is reached through sharedStore().
    TALVENHistoryStore();
    ~TALVENHistoryStore() = default;
    TALVENHistoryStore(const TALVENHistoryStore&) = delete;
    TALVENHistoryStore& operator=(const TALVENHistoryStore&) = delete;

    // A copy of the list, in loading and adding order; the records are shared.
    std::vector<ItemPointer> allItems() const;

    // Appends the record and tells the listener (historyStoreUpdated). Does
    // not save: call saveChanges() next.
    void addItem(ItemPointer item);
    // Deletes the record's result file (a failure is ignored) and its
    // folder bookmark, drops every occurrence of that very record, saves,
    // and tells the listener (reloadHistoryDelete with the record's key).
    void removeItem(const ItemPointer& item);
    // removeItem() on the first record whose key equals `key` exactly;
    // nothing at all when none does.
    void removeItemWithKey(const QString& key);
    // removeItem() on every record of a snapshot of the list, in order.
    void removeAllScans();

    // The full path of "scanHistory.archive".
    QString itemArchivePath() const;
    // The file whose lock every reader and writer of the history takes.
    QString lockFilePath() const;
    // Merges the list with the file as it is now and writes the result
    // crash-safely over "scanHistory.archive": records added here since the
    // last read join those on disk; records removed here leave; records
    // another writer added stay, and those it removed leave this list too
    // (the listener hears historyStoreUpdated when that changed the list).
    // When it cannot be written the result says why, and the list and the
    // file on disk stay as they were.
    SaveResult saveChanges();

    // Result files in the folder that no record names (a history that was
    // unreadable and set aside, a crash between writing a result and saving
    // its record) become records again: the folder and the total come from
    // the tree in the file, the date from the file's time. Files changed
    // less than `minimumAge` ago are left, since a scan may be about to
    // record them; files that cannot be read are left as they are. Reads
    // whole trees: call it on a background thread. Answers how many records
    // were taken back; they are saved and the listener is told.
    static constexpr std::chrono::seconds kOrphanMinimumAge{600};
    int takeBackOrphanedResults(std::chrono::seconds minimumAge = kOrphanMinimumAge);

    // The bytes a record's result file takes on disk; nothing when the file
    // is missing.
    std::optional<uint64_t> storedSizeOfItem(const TALVENHistoryItem& item) const;

    // The record with the latest date (the first of them in list order), or
    // nullptr for an empty list; the list's order is not changed.
    ItemPointer getMostRecentScan() const;
    // The first record whose key equals `key` exactly, or nullptr.
    ItemPointer itemForKey(const QString& key) const;

    // Where a history file that existed but could not be read was moved (at
    // start, or found so by a save), so that no save overwrites it; empty
    // when there was none.
    QString unreadableArchivePath() const;

private:
    struct OnFolder {};
    // Reads the history kept in `folder`. A history file there that cannot
    // be read is moved aside beside it and the list starts empty. The
    // records' folder bookmarks are removed from `defaults` with them (none
    // when null); it must outlive the store.
    TALVENHistoryStore(OnFolder, QString folder, UserDefaults* defaults = nullptr);
    void load();
    void removeOne(const ItemPointer& item, bool synchronizeDefaults);
    // The records on disk now, read under the caller's file lock; nothing
    // when there is no file. An unreadable file is moved aside (`aside`
    // says where) and read as nothing; `unreadable` is set.
    std::optional<std::vector<ItemPointer>> readFileLocked(bool& unreadable, QString& aside);

    // Test code builds stores on folders of its own through this.
    friend class TALVENHistoryStoreTesting;

    QString folder_;
    UserDefaults* defaults_ = nullptr;
    // Guarded by itemsMutex_.
    QString unreadableArchivePath_;
    // Set when an unreadable history could not be moved aside: saving would
    // destroy it, so the list is kept in memory only.
    bool savingRefused_ = false;

    mutable std::mutex itemsMutex_;
    std::vector<ItemPointer> privateItems_;
    // The keys of the file as this store last read or wrote it: what tells a
    // record added here (not among them) from one another writer removed
    // (among them, gone from the file). Guarded by saveMutex_.
    QSet<QString> keysOnDisk_;
    // Held for a whole save, so that saves land in the order they read the list.
    std::mutex saveMutex_;
};
