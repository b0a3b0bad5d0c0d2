// The one list of recorded folder scans, read from "scanHistory.archive" in the
// document directory on first use and written back on request and after every
// removal; a removed record's result file is deleted with it.
// Any thread may call any method: one lock guards the list, saves are taken in
// turn, and the store's TALVENHistoryListener is told only after the lock
// is released.
#pragma once

#include "history/TALVENHistoryItem.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

class TALVENHistoryListener;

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
    class [[nodiscard]] SaveResult {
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
    // A store of its own on the history kept in `folder` (tests, benchmarks).
    // A history file there that cannot be read is moved aside beside it and
    // the list starts empty.
    explicit TALVENHistoryStore(QString folder, TALVENHistoryListener* listener = nullptr);
    ~TALVENHistoryStore() = default;
    TALVENHistoryStore(const TALVENHistoryStore&) = delete;
    TALVENHistoryStore& operator=(const TALVENHistoryStore&) = delete;

    // Who is told of added and removed records; none tells nobody. Not
    // owned: set it back to none before the listener goes.
    void setListener(TALVENHistoryListener* listener) { listener_.store(listener); }
    TALVENHistoryListener* listener() const { return listener_.load(); }

    // A copy of the list, in loading and adding order; the records are shared.
    std::vector<ItemPointer> allItems() const;

    // Appends the record and tells the listener (historyStoreUpdated). Does
    // not save: call saveChanges() next.
    void addItem(ItemPointer item);
    // Deletes the record's result file (a failure is ignored), drops every
    // occurrence of that very record, saves, and tells the listener
    // (reloadHistoryDelete with the record's key).
    void removeItem(const ItemPointer& item);
    // removeItem() on the first record whose key equals `key` exactly;
    // nothing at all when none does.
    void removeItemWithKey(const QString& key);
    // removeItem() on every record of a snapshot of the list, in order.
    void removeAllScans();

    // The full path of "scanHistory.archive".
    QString itemArchivePath() const;
    // Writes the whole list crash-safely over "scanHistory.archive". When it
    // cannot be written the result says why, and the list and the file on
    // disk stay as they were.
    SaveResult saveChanges();

    // The record with the latest date (the first of them in list order), or
    // nullptr for an empty list; the list's order is not changed.
    ItemPointer getMostRecentScan() const;
    // The first record whose key equals `key` exactly, or nullptr.
    ItemPointer itemForKey(const QString& key) const;

    // Where a history file that existed but could not be read was moved at
    // start, so that no save overwrites it; empty when there was none.
    QString unreadableArchivePath() const { return unreadableArchivePath_; }

private:
    void load();
    void tellStoreUpdated() const;
    void tellRecordRemoved(const QString& key) const;

    std::atomic<TALVENHistoryListener*> listener_{nullptr};
    QString folder_;
    QString unreadableArchivePath_;
    // Set when an unreadable history could not be moved aside: saving would
    // destroy it, so the list is kept in memory only.
    bool savingRefused_ = false;

    mutable std::mutex itemsMutex_;
    std::vector<ItemPointer> privateItems_;
    // Held for a whole save, so that saves land in the order they read the list.
    std::mutex saveMutex_;
};
