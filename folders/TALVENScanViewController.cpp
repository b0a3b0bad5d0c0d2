// The folder-scan section: the open panel, the scan and the load steps on
// background threads, and the record of each completed scan; showing,
// sorting and drilling are TALVENFolderSection's.

#include "folders/TALVENScanViewController.h"

#include "history/TALVENHistoryItem.h"
#include "history/TALVENHistoryStore.h"
#include "platform/AppPreferences.h"
#include "platform/OpenPanel.h"
#include "platform/Threads.h"
#include "platform/UserDefaults.h"
#include "quicklook/TALVENQuicklookController.h"
#include "scan/VNTTreeArchive.h"

#include <QDateTime>
#include <QFile>

namespace {

QUrl URLOfPathBytes(const std::string& path)
{
    return QUrl::fromLocalFile(QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size()))));
}

} // namespace

TALVENScanViewController::TALVENScanViewController(QObject* parent, TALVENTrashServices trash)
    : TALVENScanViewController(TALVENHistoryStore::sharedStore(), parent, std::move(trash))
{
}

TALVENScanViewController::TALVENScanViewController(TALVENHistoryStore& store, QObject* parent,
                                                   TALVENTrashServices trash)
    : TALVENFolderSection(QStringLiteral("TALVENScanViewController"), QStringLiteral("TALVENScanCell"), parent,
                          std::move(trash))
    , store_(store)
{
}

TALVENScanViewController::~TALVENScanViewController() = default;

void TALVENScanViewController::awakeFromNib()
{
    if (!firstRunFlag_)
        return;
    firstRunFlag_ = false;
    const AppPreferences* preferences = AppPreferences::current();
    setUpResultsPage(preferences && preferences->run10p7Mode());
    loadScanResults();
}

// --- Scanning ---------------------------------------------------------------

void TALVENScanViewController::scanButtonPressed(QObject* sender)
{
    (void)sender;
    if (isScanRunningNow())
        return;
    OpenPanel panel = folderPanel(QStringLiteral("Scan"));
    QWidget* window = view() ? view()->window() : nullptr;
    QPointer<TALVENScanViewController> self(this);
    panel.beginSheetModalForWindow(window, [self, panel](bool ok) {
        if (ok && self && !self->isScanRunningNow() && panel.URL().isLocalFile())
            self->startFolderScan(panel.URL());
    });
}

bool TALVENScanViewController::scanFolderAtURL(const QUrl& folder)
{
    if (isScanRunningNow() || !folder.isLocalFile())
        return false;
    startFolderScan(folder);
    return true;
}

void TALVENScanViewController::startFolderScan(const QUrl& folder)
{
    auto recorder = TALVENScanRecorder::recordingInHistory(store_, UserDefaults::standardUserDefaults());
    if (startScan(std::move(recorder), folder))
        ++installGeneration_;
}

void TALVENScanViewController::scanShown(const TALVENScanRecorder::Outcome& outcome)
{
    // The key is kept also when the record cannot be stored: the folder's
    // bookmark is under it, so previews still work.
    uuid_ = outcome.record ? outcome.record->scanKey() : QString();
    setText(dateLabel_, formatDate(QDateTime::currentDateTime()));
}

void TALVENScanViewController::scanStored(const TALVENScanRecorder::Outcome& outcome)
{
    if (!outcome.recordError.isEmpty())
        appendNote(notRecordedText(outcome.recordError));
    TALVENFolderSection::scanStored(outcome);
}

// --- Loading recorded results -----------------------------------------------

void TALVENScanViewController::loadScanResults()
{
    const uint64_t generation = installGeneration_;
    std::shared_ptr<Flags> flags = flags_;
    TALVENHistoryStore* store = &store_;
    QPointer<TALVENScanViewController> self(this);
    const bool started = runInBackground([generation, flags, store, self] {
        if (std::shared_ptr<TALVENHistoryItem> record = store->getMostRecentScan())
            readRecordAndInstall(generation, flags, std::move(record), self);
    });
    if (!started)
        showNote(noThreadForLoadText());
}

// Background step: reads the record's result file and hands it to the
// section on the main thread.
void TALVENScanViewController::readRecordAndInstall(uint64_t generation, const std::shared_ptr<Flags>& flags,
                                                    std::shared_ptr<TALVENHistoryItem> record,
                                                    QPointer<TALVENScanViewController> self)
{
    std::shared_ptr<VNTFileContainer> root = VNTTreeArchive::readRootFromFile(pathBytesOf(record->scanFilePath()));
    // The folder totals are worked out here, not on the main thread.
    if (root)
        (void)root->valueOfSubitems();
    flags->lockDrillDown = true;
    runOnMainThread([self, generation, record = std::move(record), root = std::move(root)]() mutable {
        if (self)
            self->installLoadedResult(generation, record, root);
        else
            releaseInBackground(std::move(root));
    });
}

void TALVENScanViewController::loadHistoryItem(const QString& key)
{
    if (isScanRunningNow())
        return;
    std::shared_ptr<TALVENHistoryItem> record = store_.itemForKey(key);
    if (!record)
        return;
    loadRecordInBackground(std::move(record));
}

// A result file may hold millions of entries: it is read off the main
// thread, and the level on screen stays until it is in.
void TALVENScanViewController::loadRecordInBackground(std::shared_ptr<TALVENHistoryItem> record)
{
    const uint64_t generation = installGeneration_ + 1;
    std::shared_ptr<Flags> flags = flags_;
    QPointer<TALVENScanViewController> self(this);
    if (!runInBackground([generation, flags, record, self] { readRecordAndInstall(generation, flags, record, self); })) {
        // The level on screen stays; a load already under way goes on.
        showNote(noThreadForLoadText());
        return;
    }
    installGeneration_ = generation;
}

void TALVENScanViewController::installLoadedResult(uint64_t generation, std::shared_ptr<TALVENHistoryItem> record,
                                                   std::shared_ptr<VNTFileContainer> root)
{
    // A scan or another load was asked for since: that one will be shown,
    // and until then the level on screen may be browsed again.
    if (generation != installGeneration_ || isScanRunningNow()) {
        flags_->lockDrillDown = false;
        releaseInBackground(std::move(root));
        return;
    }
    setText(dateLabel_, formatDate(record->scanDate()));
    uuid_ = record->scanKey();

    if (!root) {
        // Nothing is deleted: the record and its file stay for another try.
        scanFolder_ = QUrl::fromLocalFile(record->scanPath());
        showNoResult(pathBytesOf(record->scanPath()));
        showNote(unreadableResultText());
        flags_->lockDrillDown = false;
        emit resultInstalled();
        return;
    }

    const QString note = originText(record->scanHost(), root->prunedBelow());
    showResult(std::move(root), [this, note] {
        scanFolder_ = URLOfPathBytes(*drillDownPath_);
        showNote(note);
        emit resultInstalled();
    });
}

void TALVENScanViewController::quickLookItem(const std::string& path)
{
    // Said once, naming the cause: a recorded scan is often looked at long
    // after its folder was moved or deleted, and an imported one may come
    // from another machine, whose files are not here.
    if (const std::shared_ptr<TALVENHistoryItem> record = uuid_.isEmpty() ? nullptr : store_.itemForKey(uuid_);
        record && !record->scanHost().isEmpty()) {
        showMessage(otherMachineText(record->scanHost()));
        return;
    }
    const std::string folder = pathBytesOfURL(scanFolder_);
    if (!folder.empty() && !vanishedItemText(folder).isEmpty()) {
        showMessage(folderGoneText(displayText(folder)));
        return;
    }
    if (const QString gone = vanishedItemText(path); !gone.isEmpty()) {
        showMessage(gone);
        return;
    }
    if (!TALVENQuicklookController::sharedStore().quickLookItem(path, uuid_))
        showMessage(noFolderAccessText());
}

// --- Texts ----------------------------------------------------------------------

QString TALVENScanViewController::notRecordedText(const QString& reason)
{
    return QStringLiteral("The scan could not be recorded: %1").arg(reason);
}

QString TALVENScanViewController::folderGoneText(const QString& folder)
{
    return QStringLiteral("The folder \u201c%1\u201d of this scan is gone: it was moved, renamed or deleted since "
                          "the scan, so its files cannot be previewed.")
        .arg(folder);
}

QString TALVENScanViewController::otherMachineText(const QString& host)
{
    return QStringLiteral("This scan was made on \u201c%1\u201d: its files are on that machine, so they cannot be "
                          "previewed here.")
        .arg(host);
}

QString TALVENScanViewController::noFolderAccessText()
{
    return QStringLiteral("The files of this scan cannot be previewed: no link to its folder was kept with the "
                          "record.");
}

QString TALVENScanViewController::originText(const QString& host, uint64_t prunedBelow)
{
    QStringList parts;
    if (!host.isEmpty())
        parts << QStringLiteral("Scanned on %1.").arg(host);
    if (prunedBelow)
        parts << QStringLiteral("Pruned: files under %1 are one entry per folder.")
                     .arg(buildString(VNTNumber::fromDouble(double(prunedBelow))));
    return parts.join(QLatin1Char(' '));
}

QString TALVENScanViewController::noThreadForLoadText()
{
    return QStringLiteral("The recorded scan could not be loaded: the system refused a new thread.");
}

void TALVENScanViewController::resultEdited(const std::shared_ptr<VNTFileContainer>& root)
{
    std::shared_ptr<TALVENHistoryItem> record = uuid_.isEmpty() ? nullptr : store_.itemForKey(uuid_);
    if (!record)
        return;
    record->setScanTotal(buildString(VNTNumber::fromDouble(static_cast<double>(root->valueOfSubitems()))));
    record->setScanChanged(QDateTime::currentDateTime());
    TALVENHistoryStore* store = &store_;
    storeEditedResult(root, pathBytesOf(record->scanFilePath()), [store] { (void)store->saveChanges(); });
}
