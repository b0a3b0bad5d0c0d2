// The folder-scan section: the open panel, the scan and the load steps on
// background threads, and the main-thread side that shows a level, sorts it
// and drills through it.

#include "folders/TALVENScanViewController.h"

#include "controls/TALVENButton.h"
#include "folders/FoldersRegistration.h"
#include "folders/TALVENFolderCellView.h"
#include "folders/TALVENScanCellFiller.h"
#include "folders/TALVENScanRecorder.h"
#include "folders/TALVENScanRows.h"
#include "history/TALVENHistoryItem.h"
#include "history/TALVENHistoryStore.h"
#include "platform/AppPreferences.h"
#include "platform/OpenPanel.h"
#include "platform/TableView.h"
#include "platform/Threads.h"
#include "platform/UserDefaults.h"
#include "quicklook/TALVENQuicklookController.h"
#include "scan/VNTTreeArchive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QTimer>

namespace {

const QString kCellIdentifier = QStringLiteral("TALVENScanCell");
const QString kCellNib = QStringLiteral("TALVENFolderCell");
constexpr int kProgressIntervalMs = 250;

// The file system's bytes of a file URL's path, without trailing slashes
// (so that drilling down and up again meets the same path, as the scan's
// root name does).
std::string pathBytesOfURL(const QUrl& url)
{
    const QByteArray encoded = QFile::encodeName(url.toLocalFile());
    std::string path(encoded.constData(), static_cast<std::size_t>(encoded.size()));
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

QUrl URLOfPathBytes(const std::string& path)
{
    return QUrl::fromLocalFile(QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size()))));
}

std::string pathBytesOf(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    return std::string(encoded.constData(), static_cast<std::size_t>(encoded.size()));
}

void setShown(QWidget* widget, bool shown)
{
    if (widget)
        widget->setVisible(shown);
}

void setText(QLabel* label, const QString& text)
{
    if (label)
        label->setText(text);
}

} // namespace

// What the background steps share with the section; they hold it, so it
// outlives a section destroyed while they run.
struct TALVENScanViewController::Flags {
    std::atomic<bool> isScanRunningNow{false};
    std::atomic<bool> lockDrillDown{false};
};

TALVENScanViewController::TALVENScanViewController(QObject* parent)
    : TALVENScanViewController(TALVENHistoryStore::sharedStore(), parent)
{
}

TALVENScanViewController::TALVENScanViewController(TALVENHistoryStore& store, QObject* parent)
    : TALVENViewController(QStringLiteral("TALVENScanViewController"), parent)
    , store_(store)
    , flags_(std::make_shared<Flags>())
{
    registerFolderClasses();
}

TALVENScanViewController::~TALVENScanViewController()
{
    if (recorder_)
        recorder_->cancel();
}

bool TALVENScanViewController::isScanRunningNow() const
{
    return flags_->isScanRunningNow.load();
}

bool TALVENScanViewController::lockDrillDown() const
{
    return flags_->lockDrillDown.load();
}

void TALVENScanViewController::awakeFromNib()
{
    if (!firstRunFlag_)
        return;
    firstRunFlag_ = false;

    const AppPreferences* preferences = AppPreferences::current();
    const bool oldSystem = preferences && preferences->run10p7Mode();

    setSortBySize(true);
    setText(dateLabel_, QString());
    if (tableView_) {
        if (!oldSystem)
            tableView_->registerNib(kCellNib, kCellIdentifier);
        tableView_->setDataSource(this);
        tableView_->setDelegate(this);
    }
    drillDownPath_.reset();
    setShown(backButton_, false);
    setShown(folderLabel_, true);
    setShown(scanButton_, true);
    setShown(cancelButton_, false);
    setShown(scanProgress_, false);
    setShown(scanCountLabel_, false);
    showNote(QString());
    setText(totalLabel_, QString());

    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(kProgressIntervalMs);
    connect(progressTimer_, &QTimer::timeout, this, &TALVENScanViewController::updateProgressLine);

    loadScanResults();

    if (oldSystem) {
        for (TALVENButton* button : {backButton_, sortButton_, scanButton_, cancelButton_}) {
            if (button)
                button->set10p7Mode();
        }
    }
}

// --- Scanning ---------------------------------------------------------------

void TALVENScanViewController::scanButtonPressed(QObject* sender)
{
    (void)sender;
    if (isScanRunningNow())
        return;
    OpenPanel panel = OpenPanel::openPanel();
    panel.setDirectoryURL(QDir::homePath());
    panel.setCanChooseDirectories(true);
    panel.setCanChooseFiles(false);
    panel.setAllowsMultipleSelection(false);
    panel.setPrompt(QStringLiteral("Scan"));
    QWidget* window = view() ? view()->window() : nullptr;
    QPointer<TALVENScanViewController> self(this);
    panel.beginSheetModalForWindow(window, [self, panel](bool ok) {
        if (ok && self && !self->isScanRunningNow() && panel.URL().isLocalFile())
            self->startScan(panel.URL());
    });
}

void TALVENScanViewController::startScan(const QUrl& folder)
{
    auto recorder = TALVENScanRecorder::recordingInHistory(
        store_, UserDefaults::standardUserDefaults(),
        {QStringLiteral("Scan completed"), QStringLiteral("Scan canceled")});
    std::shared_ptr<Flags> flags = flags_;
    QPointer<TALVENScanViewController> self(this);
    // The outcome reaches the section through the main thread's queue, so
    // it cannot arrive before this call has set the section up for it.
    const bool started = recorder->start(folder, [flags, self](TALVENScanRecorder::Outcome outcome) {
        flags->lockDrillDown = true;
        runOnMainThread([self, outcome = std::move(outcome)]() mutable {
            if (self)
                self->installScanOutcome(std::move(outcome));
        });
    });
    if (!started) {
        // Nothing has changed: the result on screen stays, and Scan works again.
        showNote(noThreadForScanText());
        return;
    }

    recorder_ = std::move(recorder);
    flags_->isScanRunningNow = true;
    scanFolder_ = folder;
    ++installGeneration_;
    // The level on screen keeps its own tree alive and stays browsable.
    scanResults_.reset();
    showNote(QString());
    setShown(scanButton_, false);
    setShown(sortButton_, false);
    setShown(scanProgress_, true);
    setShown(cancelButton_, true);
    if (cancelButton_)
        cancelButton_->setEnabled(true);
    setText(scanCountLabel_, progressText(VNTScanProgress{}));
    setShown(scanCountLabel_, true);
    if (progressTimer_)
        progressTimer_->start();
}

void TALVENScanViewController::cancelClicked()
{
    if (recorder_)
        recorder_->cancel();
}

void TALVENScanViewController::installScanOutcome(TALVENScanRecorder::Outcome outcome)
{
    recorder_.reset();
    if (outcome.cancelled) {
        installCancelledScan(std::move(outcome.root));
        return;
    }
    // The key is kept also when the record could not be stored: the
    // folder's bookmark is under it, so previews still work.
    uuid_ = outcome.record ? outcome.record->scanKey() : QString();
    scanResults_ = outcome.root;
    drillResults_ = std::move(outcome.root);
    populateScanTable(drillResults_.get());
    setText(dateLabel_, formatDate(QDateTime::currentDateTime()));
    updateScanResults();
    QStringList notes;
    if (!outcome.recordError.isEmpty())
        notes << notRecordedText(outcome.recordError);
    if (outcome.unreadableFolders > 0)
        notes << unreadableFoldersText(outcome.unreadableFolders);
    showNote(notes.join(QLatin1Char(' ')));
    emit resultInstalled();
}

void TALVENScanViewController::installCancelledScan(std::shared_ptr<VNTFileContainer> root)
{
    // The partial tree is kept as the newest root but never shown; the level
    // shown before the scan goes too, so that a later refresh cannot bring
    // its rows back under the cancelled folder's path.
    scanResults_ = std::move(root);
    drillResults_.reset();
    scanArray_.clear();
    scanTotal_ = 0.0f;
    cancelledScanResults();
    emit resultInstalled();
}

void TALVENScanViewController::updateProgressLine()
{
    if (recorder_)
        setText(scanCountLabel_, progressText(recorder_->progress()));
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
    flags->lockDrillDown = true;
    runOnMainThread([self, generation, record = std::move(record), root = std::move(root)] {
        if (self)
            self->installLoadedResult(generation, record, root);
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
        return;
    }
    drillDownPath_.reset();
    setShown(backButton_, false);
    setShown(folderLabel_, true);
    setText(dateLabel_, formatDate(record->scanDate()));
    uuid_ = record->scanKey();

    if (!root) {
        // Nothing is deleted: the record and its file stay for another try.
        scanResults_.reset();
        drillResults_.reset();
        scanArray_.clear();
        scanTotal_ = 0.0f;
        scanFolder_ = QUrl::fromLocalFile(record->scanPath());
        setFolderPath(pathBytesOf(record->scanPath()));
        setText(totalLabel_, QString());
        setSortBySize(true);
        reloadAndScrollToTop();
        showNote(unreadableResultText());
        flags_->lockDrillDown = false;
        emit resultInstalled();
        return;
    }

    scanResults_ = root;
    drillResults_ = root;
    populateScanTable(root.get());
    updateScanResults();
    scanFolder_ = URLOfPathBytes(*drillDownPath_);
    showNote(QString());
    emit resultInstalled();
}

// --- Showing a level ----------------------------------------------------------

void TALVENScanViewController::populateScanTable(const VNTFileContainer* level)
{
    if (!level) {
        scanArray_.clear();
        scanTotal_ = 0.0f;
        return;
    }
    TALVENScanRows::Level rows = TALVENScanRows::populate(*level, compareHiddenItem(), compareLargeFile());
    scanArray_ = std::move(rows.rows);
    scanTotal_ = rows.total;
}

void TALVENScanViewController::updateScanResults()
{
    scanFinishedOrCancelled();
    drillDownPath_ = std::string(drillResults_ ? drillResults_->itemName() : std::string_view());
    setFolderPath(*drillDownPath_);
    setText(totalLabel_, buildString(VNTNumber::fromDouble(static_cast<double>(scanTotal_))));
    setSortBySize(true);
    reloadAndScrollToTop();
    flags_->isScanRunningNow = false;
    flags_->lockDrillDown = false;
}

void TALVENScanViewController::cancelledScanResults()
{
    scanFinishedOrCancelled();
    setFolderPath(pathBytesOfURL(scanFolder_));
    drillDownPath_.reset();
    setText(totalLabel_, QString());
    setText(dateLabel_, QString());
    reloadAndScrollToTop();
    flags_->lockDrillDown = false;
    flags_->isScanRunningNow = false;
}

void TALVENScanViewController::scanFinishedOrCancelled()
{
    if (progressTimer_)
        progressTimer_->stop();
    setShown(scanProgress_, false);
    setShown(scanCountLabel_, false);
    setShown(cancelButton_, false);
    if (cancelButton_)
        cancelButton_->setEnabled(false);
    setShown(scanButton_, true);
    setShown(sortButton_, true);
    setShown(backButton_, false);
    setShown(folderLabel_, true);
}

void TALVENScanViewController::updateScanResultsDrillDown()
{
    setFolderPath(drillDownPath_.value_or(std::string()));
    setText(totalLabel_, buildString(VNTNumber::fromDouble(static_cast<double>(scanTotal_))));
    setSortBySize(true);
    reloadAndScrollToTop();
}

void TALVENScanViewController::reloadAndScrollToTop()
{
    if (!tableView_)
        return;
    tableView_->reloadData();
    tableView_->scrollToTop();
}

void TALVENScanViewController::showNote(const QString& text)
{
    setText(noteLabel_, text);
    setShown(noteLabel_, !text.isEmpty());
}

void TALVENScanViewController::refreshTable()
{
    // Without a level (none yet, or a scan was cancelled) there are no rows
    // to rebuild; the cells on screen still take a changed colour preference.
    if (drillResults_) {
        populateScanTable(drillResults_.get());
        updateScanResultsDrillDown();
    }
    if (tableView_)
        tableView_->reloadData();
}

// --- Sorting and drilling -------------------------------------------------------

void TALVENScanViewController::sortClicked()
{
    setSortBySize(!sortBySizeFlag_);
    sortTable();
}

void TALVENScanViewController::setSortBySize(bool bySize)
{
    sortBySizeFlag_ = bySize;
    // The button offers the other order.
    if (sortButton_)
        sortButton_->setTitle(bySize ? QStringLiteral("Sort by name") : QStringLiteral("Sort by size"));
}

void TALVENScanViewController::sortTable()
{
    if (sortBySizeFlag_)
        TALVENScanRows::sortBySize(scanArray_);
    else
        TALVENScanRows::sortByName(scanArray_);
    reloadAndScrollToTop();
}

void TALVENScanViewController::drillDownOneLevel(const std::string& name)
{
    if (lockDrillDown() || !drillResults_)
        return;
    VNTFileContainer* child = TALVENScanRows::childContainerNamed(*drillResults_, name);
    if (!child)
        return;
    setShown(folderLabel_, false);
    setShown(backButton_, true);
    drillDownPath_ = TALVENScanRows::pathByAppending(drillDownPath_, name);
    drillResults_ = std::shared_ptr<VNTFileContainer>(drillResults_, child);
    populateScanTable(child);
    updateScanResultsDrillDown();
}

void TALVENScanViewController::drillUpOneLevel()
{
    if (lockDrillDown() || !drillResults_)
        return;
    VNTFileContainer* parent = drillResults_->parentContainer();
    if (!parent)
        return;
    drillResults_ = std::shared_ptr<VNTFileContainer>(drillResults_, parent);
    if (!parent->parentContainer()) {
        setShown(backButton_, false);
        setShown(folderLabel_, true);
    }
    drillDownPath_ = TALVENScanRows::pathByDeletingLastComponent(drillDownPath_.value_or(std::string()));
    populateScanTable(parent);
    updateScanResultsDrillDown();
}

void TALVENScanViewController::quickLookItem(const std::string& path)
{
    TALVENQuicklookController::sharedStore().quickLookItem(path, uuid_);
}

// --- The table ------------------------------------------------------------------

int TALVENScanViewController::numberOfRowsInTableView(TableView* table)
{
    (void)table;
    return static_cast<int>(scanArray_.size());
}

QWidget* TALVENScanViewController::viewForTableColumn(TableView* table, int column, int row)
{
    (void)column;
    if (row < 0 || static_cast<std::size_t>(row) >= scanArray_.size())
        return nullptr;
    auto* cell = qobject_cast<TALVENFolderCellView*>(table->makeViewWithIdentifier(kCellIdentifier, this));
    if (!cell) {
        const AppPreferences* preferences = AppPreferences::current();
        if (preferences && preferences->run10p7Mode())
            cell = TALVENFolderCellView::tableCellViewWithNibNamed(kCellNib, this);
        if (!cell)
            cell = new TALVENFolderCellView();
        cell->setIdentifier(kCellIdentifier);
    }
    const AppPreferences* preferences = AppPreferences::current();
    TALVENScanCellFiller::fill(*cell, *scanArray_[static_cast<std::size_t>(row)], scanTotal_,
                               preferences ? preferences->folderGraphColorPreference() : 0, this);
    return cell;
}

// --- Texts ----------------------------------------------------------------------

QString TALVENScanViewController::progressText(const VNTScanProgress& progress)
{
    const QString items = QLocale().toString(static_cast<qulonglong>(progress.entries));
    return QStringLiteral("%1 items, %2").arg(items, buildString(VNTNumber::fromUnsigned(progress.bytes)));
}

QString TALVENScanViewController::unreadableFoldersText(uint64_t count)
{
    if (count == 1)
        return QStringLiteral("1 folder could not be read.");
    return QStringLiteral("%1 folders could not be read.").arg(QLocale().toString(static_cast<qulonglong>(count)));
}

QString TALVENScanViewController::unreadableResultText()
{
    return QStringLiteral("The stored result of this scan could not be read.");
}

QString TALVENScanViewController::notRecordedText(const QString& reason)
{
    return QStringLiteral("The scan could not be recorded: %1").arg(reason);
}

QString TALVENScanViewController::noThreadForScanText()
{
    return QStringLiteral("The scan could not be started: the system refused a new thread.");
}

QString TALVENScanViewController::noThreadForLoadText()
{
    return QStringLiteral("The recorded scan could not be loaded: the system refused a new thread.");
}
