// The folder-scan section: the open panel, the scan and the load steps on
// background threads, and the main-thread side that shows a level, sorts it
// and drills through it.

#include "folders/TALVENScanViewController.h"

#include "controls/TALVENButton.h"
#include "folders/FoldersRegistration.h"
#include "folders/TALVENFolderCellView.h"
#include "folders/TALVENScanCellFiller.h"
#include "folders/TALVENScanNotifier.h"
#include "folders/TALVENScanRows.h"
#include "history/TALVENHistoryItem.h"
#include "history/TALVENHistoryStore.h"
#include "platform/AppPreferences.h"
#include "platform/Bookmark.h"
#include "platform/OpenPanel.h"
#include "platform/TableView.h"
#include "platform/Threads.h"
#include "platform/UserDefaults.h"
#include "quicklook/TALVENQuicklookController.h"
#include "scan/VNTThreadedScanner.h"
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
// (so that drilling down and up again meets the same path).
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
    // Cancel pressed for the scan running: the scanner forgets a cancel
    // that comes before its scan has started, so the scan step asks again.
    std::atomic<bool> cancelRequested{false};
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
    if (scanner_)
        scanner_->cancelScanInProgress();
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

    sortBySizeFlag_ = true;
    if (sortButton_)
        sortButton_->setTitle(QStringLiteral("Sort by name"));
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

    auto scanner = std::make_shared<VNTThreadedScanner>();
    scanner_ = scanner;
    flags_->isScanRunningNow = true;
    flags_->cancelRequested = false;
    setText(scanCountLabel_, progressText(VNTScanProgress{}));
    setShown(scanCountLabel_, true);
    if (progressTimer_)
        progressTimer_->start();

    const std::string path = pathBytesOfURL(folder);
    std::shared_ptr<Flags> flags = flags_;
    TALVENHistoryStore* store = &store_;
    QPointer<TALVENScanViewController> self(this);
    runInBackground([scanner, path, folder, flags, store, self] {
        std::shared_ptr<VNTFileContainer> root = scanner->scanRootFolder(path);
        if (flags->cancelRequested)
            scanner->cancelScanInProgress();
        // The scanner's own blocking wait: this thread sleeps until every
        // walk has ended or the cancellation has stopped them.
        scanner->waitUntilFinished();
        if (!root)
            root = VNTFileContainer::make(path, 0);
        TALVENScanNotifier* notifier = TALVENScanNotifier::current();

        if (scanner->scanWasCancelled() || flags->cancelRequested) {
            if (notifier)
                notifier->showCanceledNotification(QStringLiteral("Scan canceled"));
            flags->lockDrillDown = true;
            runOnMainThread([self, root] {
                if (self)
                    self->installCancelledScan(root);
            });
            return;
        }

        if (notifier)
            notifier->showCompletedNotification(QStringLiteral("Scan completed"));
        const double exactTotal = static_cast<double>(root->valueOfSubitems());
        auto record = std::make_shared<TALVENHistoryItem>(displayText(std::string(root->itemName())),
                                                          buildString(VNTNumber::fromDouble(exactTotal)));
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        Bookmark::storeBookmarkForURL(defaults, folder, record->scanKey());
        defaults.synchronize();
        // An unwritten result leaves the scan unrecorded; it is shown all the same.
        const QString file = record->scanFilePath();
        if (!file.isEmpty() && VNTTreeArchive::writeRootToFile(*root, pathBytesOf(file))) {
            store->addItem(record);
            store->saveChanges();
        }
        const QString key = record->scanKey();
        const uint64_t unreadable = scanner->progress().unreadableFolders;
        flags->lockDrillDown = true;
        runOnMainThread([self, root, key, unreadable] {
            if (self)
                self->installCompletedScan(root, key, unreadable);
        });
    });
}

void TALVENScanViewController::cancelClicked()
{
    if (!scanner_)
        return;
    flags_->cancelRequested = true;
    scanner_->cancelScanInProgress();
}

void TALVENScanViewController::installCompletedScan(std::shared_ptr<VNTFileContainer> root, QString key,
                                                    uint64_t unreadableFolders)
{
    scanner_.reset();
    uuid_ = std::move(key);
    scanResults_ = root;
    drillResults_ = std::move(root);
    populateScanTable(drillResults_.get());
    setText(dateLabel_, formatDate(QDateTime::currentDateTime()));
    updateScanResults();
    if (unreadableFolders > 0)
        showNote(unreadableFoldersText(unreadableFolders));
    emit resultInstalled();
}

void TALVENScanViewController::installCancelledScan(std::shared_ptr<VNTFileContainer> root)
{
    scanner_.reset();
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
    if (scanner_)
        setText(scanCountLabel_, progressText(scanner_->progress()));
}

// --- Loading recorded results -----------------------------------------------

void TALVENScanViewController::loadScanResults()
{
    const uint64_t generation = installGeneration_;
    std::shared_ptr<Flags> flags = flags_;
    TALVENHistoryStore* store = &store_;
    QPointer<TALVENScanViewController> self(this);
    runInBackground([generation, flags, store, self] {
        if (std::shared_ptr<TALVENHistoryItem> record = store->getMostRecentScan())
            readRecordAndInstall(generation, flags, std::move(record), self);
    });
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
    const uint64_t generation = ++installGeneration_;
    std::shared_ptr<Flags> flags = flags_;
    QPointer<TALVENScanViewController> self(this);
    runInBackground([generation, flags, record, self] { readRecordAndInstall(generation, flags, record, self); });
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
        sortBySizeFlag_ = true;
        if (sortButton_)
            sortButton_->setTitle(QStringLiteral("Sort by name"));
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
    sortBySizeFlag_ = true;
    if (sortButton_)
        sortButton_->setTitle(QStringLiteral("Sort by name"));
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
    sortBySizeFlag_ = true;
    if (sortButton_)
        sortButton_->setTitle(QStringLiteral("Sort by name"));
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
    sortBySizeFlag_ = !sortBySizeFlag_;
    if (sortButton_)
        sortButton_->setTitle(sortBySizeFlag_ ? QStringLiteral("Sort by name") : QStringLiteral("Sort by size"));
    sortTable();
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
