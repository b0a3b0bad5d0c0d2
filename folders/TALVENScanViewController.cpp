// The folder-scan section: the open panel, the scan and the load steps on
// background threads, and the record of each completed scan; showing,
// sorting and drilling are TALVENFolderSection's.

#include "folders/TALVENScanViewController.h"

#include "history/TALVENHistoryItem.h"
#include "history/TALVENHistoryStore.h"
#include "platform/OpenPanel.h"
#include "platform/PathBytes.h"
#include "platform/Threads.h"
#include "platform/UserDefaults.h"
#include "quicklook/TALVENQuicklookController.h"
#include "scan/VNTTreeArchive.h"

#include <QDateTime>
#include <QFile>

namespace {


} // namespace

TALVENScanViewController::TALVENScanViewController(TALVENSectionServices services, TALVENHistoryStore& store,
                                                   QObject* parent)
    : TALVENFolderSection(QStringLiteral("TALVENScanViewController"), QStringLiteral("TALVENScanCell"), services,
                          parent)
    , store_(store)
{
}

TALVENScanViewController::~TALVENScanViewController() = default;

void TALVENScanViewController::awakeFromNib()
{
    if (!firstRunFlag_)
        return;
    firstRunFlag_ = false;
    setUpResultsPage();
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
    if (!services().defaults)
        return;
    auto recorder = TALVENScanRecorder::recordingInHistory(
        store_, *services().defaults, services().notifier,
        oldSystem() ? TALVENHistoryItem::KeyMaker::Own : TALVENHistoryItem::KeyMaker::Qt);
    startScan(std::move(recorder), folder);
}

void TALVENScanViewController::scanShown(const TALVENScanRecorder::Outcome& outcome)
{
    // The key is kept also when the record cannot be stored: the folder's
    // bookmark is under it, so previews still work.
    uuid_ = outcome.record ? outcome.record->scanKey() : QString();
    setDateText(formatDate(QDateTime::currentDateTime()));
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
    TALVENHistoryStore* store = &store_;
    const bool started = loadStoredResult(LoadKind::AtStart, [this, store]() -> std::optional<StoredResult> {
        std::shared_ptr<TALVENHistoryItem> record = store->getMostRecentScan();
        if (!record)
            return std::nullopt;
        return readRecord(this, std::move(record));
    });
    if (!started)
        showNote(noThreadForLoadText());
}

TALVENFolderSection::StoredResult TALVENScanViewController::readRecord(TALVENScanViewController* section,
                                                                       std::shared_ptr<TALVENHistoryItem> record)
{
    StoredResult result;
    result.root = VNTTreeArchive::readRootFromFile(PathBytes::fromPath(record->scanFilePath()));
    // Called on the main thread only while the section lives.
    result.install = [section, record](std::shared_ptr<VNTFileContainer> root) {
        section->installLoadedResult(record, std::move(root));
    };
    return result;
}

void TALVENScanViewController::loadHistoryItem(const QString& key)
{
    if (isScanRunningNow())
        return;
    std::shared_ptr<TALVENHistoryItem> record = store_.itemForKey(key);
    if (!record)
        return;
    // A result file may hold millions of entries: it is read off the main
    // thread, and the level on screen stays until it is in.
    const bool started = loadStoredResult(LoadKind::Requested, [this, record]() -> std::optional<StoredResult> {
        return readRecord(this, record);
    });
    if (!started)
        showNote(noThreadForLoadText());
}

void TALVENScanViewController::installLoadedResult(std::shared_ptr<TALVENHistoryItem> record,
                                                   std::shared_ptr<VNTFileContainer> root)
{
    setDateText(formatDate(record->scanDate()));
    uuid_ = record->scanKey();

    if (!root) {
        // Nothing is deleted: the record and its file stay for another try.
        setScanFolder(QUrl::fromLocalFile(record->scanPath()));
        showNoResult(PathBytes::fromPath(record->scanPath()));
        showNote(unreadableResultText());
        emit resultInstalled();
        return;
    }

    const QString note = originText(record->scanHost(), root->prunedBelow());
    showResult(std::move(root), [this, note] {
        setScanFolder(PathBytes::toURL(*drillDownPath()));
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
    const std::string folder = PathBytes::fromURL(scanFolderURL());
    if (!folder.empty() && !vanishedItemText(folder).isEmpty()) {
        showMessage(folderGoneText(displayText(folder)));
        return;
    }
    if (const QString gone = vanishedItemText(path); !gone.isEmpty()) {
        showMessage(gone);
        return;
    }
    TALVENQuicklookController* quicklook = services().quicklook ? services().quicklook() : nullptr;
    if (quicklook && !quicklook->quickLookItem(path, uuid_))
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
    storeEditedResult(root, PathBytes::fromPath(record->scanFilePath()), [store] { (void)store->saveChanges(); });
}
