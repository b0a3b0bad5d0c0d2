// One folder scan from the walk to the stored result, on a background
// thread: it walks the folder with its own VNTThreadedScanner, waits for the
// walk, posts the scan-end notification (the folder, its total and the
// record) through the TALVENScanNotifier it is handed, and stores a completed
// result in one of two ways:
//   - as a scan record (the folder-scan section): a new TALVENHistoryItem,
//     the folder's bookmark under the record's key, the tree written to the
//     record's result file and, when that worked, the record added to the
//     history store and the store saved;
//   - in a result file of the caller's (the home-folder section): the tree
//     written crash-safely over that file, with no record and no bookmark.
// A cancelled scan stores nothing; nor does a failed one, whose folder could
// not be opened at all (not mounted, no permission): it is not notified as
// completed, and the earlier result stays where it is. A result that could not be stored comes
// back with the reason, so that the section can say so.
//
// The section may have the outcome in two steps: as soon as the walk has
// ended (to show it at once), and again once it has been stored, which for
// a tree of millions of entries takes a good part of a second.
//
// One recorder serves one scan. cancel(), progress() and cancelRequested()
// may be called from any thread at any time; scanAndRecord() and start()
// once per recorder.
#pragma once

#include "history/TALVENHistoryItem.h"
#include "scan/VNTFileContainer.h"
#include "scan/VNTScanProgress.h"
#include "scan/VNTSizeMeasure.h"

#include <QString>
#include <QUrl>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TALVENHistoryStore;
class TALVENScanNotifier;
class UserDefaults;
class VNTThreadedScanner;

class TALVENScanRecorder : public std::enable_shared_from_this<TALVENScanRecorder> {
public:
    // What one scan came to.
    struct Outcome {
        // The tree: complete, partial when cancelled, or an empty folder of
        // the scanned path when it could not be listed. Never null.
        std::shared_ptr<VNTFileContainer> root;
        bool cancelled = false;
        // Folders inside the scanned one that could not be read.
        uint64_t unreadableFolders = 0;
        // The record made for a completed scan in history mode, also when it
        // could not be stored; nullptr otherwise.
        std::shared_ptr<TALVENHistoryItem> record;
        // Why a completed result could not be stored, as the system says it
        // ("No space left on device"); empty when it was stored or cancelled.
        QString recordError;
        // Why the folder itself could not be opened ("Permission denied"):
        // the scan failed, and nothing was notified or stored.
        QString scanError;
        bool failed() const { return !scanError.isEmpty(); }
        bool recorded() const { return !cancelled && !failed() && recordError.isEmpty(); }
    };

    // Records each completed scan in `store`, with the folder's bookmark in
    // `defaults`, under a key that `keyMaker` makes; the scan-end
    // notifications go to `notifier` (none: nothing is posted). All must
    // outlive the scan. `measure` is what the walk counts; the tree, the
    // record's total and the notification say it.
    static std::shared_ptr<TALVENScanRecorder> recordingInHistory(
        TALVENHistoryStore& store, UserDefaults& defaults, TALVENScanNotifier* notifier,
        TALVENHistoryItem::KeyMaker keyMaker = TALVENHistoryItem::KeyMaker::Qt,
        VNTSizeMeasure measure = VNTSizeMeasure::FileSize);
    // Writes each completed tree crash-safely over `resultFile` (a full
    // path): the home folder's scan.
    static std::shared_ptr<TALVENScanRecorder> savingToFile(QString resultFile, TALVENScanNotifier* notifier,
                                                            VNTSizeMeasure measure = VNTSizeMeasure::FileSize);
    VNTSizeMeasure sizeMeasure() const { return measure_; }

    ~TALVENScanRecorder();
    TALVENScanRecorder(const TALVENScanRecorder&) = delete;
    TALVENScanRecorder& operator=(const TALVENScanRecorder&) = delete;

    // Scans `folder` (a local file URL) on a new background thread and hands
    // the outcome to `finished` on that thread (move work for the interface
    // to the main thread from there). False when no thread could be made:
    // then nothing has started, nothing is notified or stored, and
    // `finished` is never called.
    bool start(const QUrl& folder, std::function<void(Outcome)> finished);
    // The same in two steps, both on the background thread: `scanned` as
    // soon as the walk has ended and the notification is posted (a history
    // record and its bookmark are already made, the result not yet
    // written), then, for a completed scan only (not a cancelled or a
    // failed one), `stored` once the result
    // is written (recordError set when that failed). While `scanned` runs
    // nothing is written; after it returns the tree is only read, so the
    // interface may show and browse it meanwhile.
    bool start(const QUrl& folder, std::function<void(Outcome)> scanned, std::function<void(Outcome)> stored);
    // The same on the calling thread: scan, wait, notify, store.
    Outcome scanAndRecord(const QUrl& folder);

    // Stops the scan; also when called before the walk has begun.
    void cancel();
    bool cancelRequested() const { return cancelRequested_.load(); }
    // Entries and bytes counted so far.
    VNTScanProgress progress() const;
    // The first level as the walk has measured it so far (null before it is
    // listed): see VNTThreadedScanner::firstLevelSnapshot.
    std::shared_ptr<VNTFileContainer> firstLevelSnapshot() const;

    // The system's reason at the end of an archive error text: what follows
    // its last ": " ("No space left on device"), or the whole text.
    static QString reasonOf(const std::string& error);

private:
    struct Destination;
    TALVENScanRecorder(std::shared_ptr<const Destination> destination, VNTSizeMeasure measure);

    // The walk, the wait and the notification; a completed scan in history
    // mode also gets its record and the folder's bookmark.
    Outcome scan(const QUrl& folder);
    void prepareRecord(const QUrl& folder, Outcome& outcome) const;
    void store(const QUrl& folder, Outcome& outcome) const;

    std::shared_ptr<const Destination> destination_;
    VNTSizeMeasure measure_;
    std::shared_ptr<VNTThreadedScanner> scanner_;
    std::atomic<bool> cancelRequested_{false};
};
