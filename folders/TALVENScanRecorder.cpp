// The scan-and-store step of the folder sections: walk, wait, notify, and
// store the completed tree as a scan record or in a result file.

#include "folders/TALVENScanRecorder.h"

#include "folders/TALVENScanNotifier.h"
#include "folders/TALVENViewController.h"
#include "history/TALVENHistoryItem.h"
#include "history/TALVENHistoryStore.h"
#include "platform/Bookmark.h"
#include "platform/PathBytes.h"
#include "platform/Threads.h"
#include "platform/UserDefaults.h"
#include "scan/VNTNumber.h"
#include "scan/VNTThreadedScanner.h"
#include "scan/VNTTreeArchive.h"

#include <QFile>
#include <QtDebug>

#include <cstring>

// Where completed results go: a history store (with the bookmarks'
// defaults), or one result file.
struct TALVENScanRecorder::Destination {
    TALVENHistoryStore* store = nullptr;
    UserDefaults* defaults = nullptr;
    TALVENHistoryItem::KeyMaker keyMaker = TALVENHistoryItem::KeyMaker::Qt;
    QString resultFile;
    // Where the scan-end notifications go; none posts nothing.
    TALVENScanNotifier* notifier = nullptr;
};

std::shared_ptr<TALVENScanRecorder> TALVENScanRecorder::recordingInHistory(TALVENHistoryStore& store,
                                                                           UserDefaults& defaults,
                                                                           TALVENScanNotifier* notifier,
                                                                           TALVENHistoryItem::KeyMaker keyMaker,
                                                                           VNTSizeMeasure measure)
{
    auto destination = std::make_shared<Destination>();
    destination->store = &store;
    destination->defaults = &defaults;
    destination->keyMaker = keyMaker;
    destination->notifier = notifier;
    return std::shared_ptr<TALVENScanRecorder>(new TALVENScanRecorder(std::move(destination), measure));
}

std::shared_ptr<TALVENScanRecorder> TALVENScanRecorder::savingToFile(QString resultFile, TALVENScanNotifier* notifier,
                                                                     VNTSizeMeasure measure)
{
    auto destination = std::make_shared<Destination>();
    destination->resultFile = std::move(resultFile);
    destination->notifier = notifier;
    return std::shared_ptr<TALVENScanRecorder>(new TALVENScanRecorder(std::move(destination), measure));
}

TALVENScanRecorder::TALVENScanRecorder(std::shared_ptr<const Destination> destination, VNTSizeMeasure measure)
    : destination_(std::move(destination))
    , measure_(measure)
    , scanner_(std::make_shared<VNTThreadedScanner>(0, measure))
{
    // The window's thread must get a core the moment it wakes, even while the
    // scan's threads hold them all.
    scanner_->setWorkerPriority(VNTWorkerPriority::Lowered);
}

TALVENScanRecorder::~TALVENScanRecorder() = default;

bool TALVENScanRecorder::start(const QUrl& folder, std::function<void(Outcome)> finished)
{
    // The lambda's copy of this pointer keeps the recorder and its scanner alive until the last
    // callback has returned, even if the caller lets go of its own pointer meanwhile.
    std::shared_ptr<TALVENScanRecorder> self = shared_from_this();
    return runInBackground([self, folder, finished = std::move(finished)] {
        Outcome outcome = self->scanAndRecord(folder);
        if (finished)
            finished(std::move(outcome));
    });
}

bool TALVENScanRecorder::start(const QUrl& folder, std::function<void(Outcome)> scanned,
                               std::function<void(Outcome)> stored)
{
    std::shared_ptr<TALVENScanRecorder> self = shared_from_this();
    return runInBackground([self, folder, scanned = std::move(scanned), stored = std::move(stored)] {
        Outcome outcome = self->scan(folder);
        if (scanned)
            scanned(outcome);
        if (outcome.cancelled || outcome.failed())
            return;
        self->store(folder, outcome);
        if (stored)
            stored(std::move(outcome));
    });
}

TALVENScanRecorder::Outcome TALVENScanRecorder::scanAndRecord(const QUrl& folder)
{
    Outcome outcome = scan(folder);
    if (!outcome.cancelled && !outcome.failed())
        store(folder, outcome);
    return outcome;
}

TALVENScanRecorder::Outcome TALVENScanRecorder::scan(const QUrl& folder)
{
    const std::string path = PathBytes::fromURL(folder);
    Outcome outcome;
    outcome.root = scanner_->scanRootFolder(path);
    // The scanner forgets a cancel that came before its scan had started.
    if (cancelRequested_)
        scanner_->cancelScanInProgress();
    // The scanner's own blocking wait: this thread sleeps until every walk
    // has ended or the cancellation has stopped them.
    scanner_->waitUntilFinished();
    if (!outcome.root)
        outcome.root = VNTFileContainer::make(path, 0);
    outcome.unreadableFolders = scanner_->progress().unreadableFolders;
    outcome.cancelled = scanner_->scanWasCancelled() || cancelRequested_;
    // Folder totals are worked out on first use and kept: do it here, so
    // that the main thread does not walk the whole tree to show its top.
    (void)outcome.root->valueOfSubitems();

    TALVENScanNotifier::ScanEnd end;
    end.folder = TALVENViewController::displayText(std::string(outcome.root->itemName()));
    end.total = TALVENViewController::buildString(
        VNTNumber::fromDouble(static_cast<double>(outcome.root->valueOfSubitems())), outcome.root->sizeMeasure());
    end.homeFolder = !destination_->store;
    TALVENScanNotifier* notifier = destination_->notifier;
    if (outcome.cancelled) {
        if (notifier)
            notifier->showCanceledNotification(end);
        return outcome;
    }
    if (const int error = scanner_->rootOpenError()) {
        // Nothing was scanned: not an empty folder but no result at all.
        outcome.scanError = QString::fromLocal8Bit(std::strerror(error));
        qWarning().noquote() << QStringLiteral("The folder %1 could not be scanned: %2")
                                    .arg(folder.toLocalFile(), outcome.scanError);
        return outcome;
    }
    // The record first, so that the notification can lead back to it.
    prepareRecord(folder, outcome);
    if (outcome.record)
        end.scanKey = outcome.record->scanKey();
    if (notifier)
        notifier->showCompletedNotification(end);
    return outcome;
}

void TALVENScanRecorder::prepareRecord(const QUrl& folder, Outcome& outcome) const
{
    if (!destination_->store)
        return;
    const VNTFileContainer& root = *outcome.root;
    const double exactTotal = static_cast<double>(root.valueOfSubitems());
    auto record = std::make_shared<TALVENHistoryItem>(
        TALVENViewController::displayText(std::string(root.itemName())),
        TALVENViewController::buildString(VNTNumber::fromDouble(exactTotal), root.sizeMeasure()), destination_->keyMaker);
    record->setScanEntries(scanner_->progress().entries);
    outcome.record = record;
    Bookmark::storeBookmarkForURL(*destination_->defaults, folder, record->scanKey());
    destination_->defaults->synchronize();
}

void TALVENScanRecorder::store(const QUrl& folder, Outcome& outcome) const
{
    const VNTFileContainer& root = *outcome.root;
    std::string error;
    if (!destination_->store) {
        if (!VNTTreeArchive::writeRootToFile(root, PathBytes::fromPath(destination_->resultFile), &error))
            outcome.recordError = reasonOf(error);
    } else {
        const std::shared_ptr<TALVENHistoryItem>& record = outcome.record;
        // Only a record whose result file is on disk joins the history.
        const QString file = record->scanFilePath();
        if (file.isEmpty()) {
            error = "the document directory is not known";
            outcome.recordError = QStringLiteral("the document directory is not known");
        } else if (!VNTTreeArchive::writeRootToFile(root, PathBytes::fromPath(file), &error)) {
            outcome.recordError = reasonOf(error);
        } else {
            destination_->store->addItem(record);
            if (const TALVENHistoryStore::SaveResult saved = destination_->store->saveChanges(); !saved) {
                error = saved.error().toStdString();
                outcome.recordError = reasonOf(error);
            }
        }
    }
    if (!outcome.recordError.isEmpty())
        qWarning().noquote() << QStringLiteral("The scan of %1 could not be stored: %2")
                                    .arg(folder.toLocalFile(), QString::fromStdString(error));
}

void TALVENScanRecorder::cancel()
{
    // The flag must go up before the scanner is told. If the scan has not started yet, the scanner
    // forgets the call, but scan() then finds the flag and cancels again. In the opposite order,
    // scan() could start and test the flag between the two steps, and the walk would run to its
    // end.
    cancelRequested_ = true;
    scanner_->cancelScanInProgress();
}

std::shared_ptr<VNTFileContainer> TALVENScanRecorder::firstLevelSnapshot() const
{
    return scanner_->firstLevelSnapshot();
}

VNTScanProgress TALVENScanRecorder::progress() const
{
    return scanner_->progress();
}

QString TALVENScanRecorder::reasonOf(const std::string& error)
{
    const QString text = QString::fromLocal8Bit(error.data(), static_cast<qsizetype>(error.size()));
    // The last ": " is taken, so colons earlier in the text, in a path for instance, do no harm:
    // "write: /a/b: No space left on device" gives "No space left on device".
    const qsizetype colon = text.lastIndexOf(QStringLiteral(": "));
    const QString reason = colon < 0 ? text : text.mid(colon + 2);
    // An empty text, or one that ends in ": ", leaves no reason. The fixed sentence keeps
    // recordError from being empty, which recorded() would take for success.
    return reason.isEmpty() ? QStringLiteral("the result could not be written") : reason;
}
