// The shared side of the folder sections: the scan with its progress line,
// and the level on screen, built at once when small and on a background
// thread when large, sorted, drilled through and drawn in cells.

#include "folders/TALVENFolderSection.h"

#include "folders/FoldersRegistration.h"
#include "folders/TALVENFolderCellView.h"
#include "folders/TALVENFolderRefresher.h"
#include "folders/TALVENFolderMap.h"
#include "controls/TALVENTreemapView.h"
#include "platform/UserDefaults.h"
#include "folders/TALVENFolderTrash.h"
#include "folders/TALVENScanCellFiller.h"
#include "folders/TALVENSearchController.h"
#include "folders/TALVENUnreadableList.h"
#include "platform/Alert.h"
#include "platform/AppPreferences.h"
#include "platform/PathBytes.h"
#include "platform/PlainText.h"
#include "platform/PreviewPanel.h"
#include "platform/Threads.h"
#include "platform/Trash.h"
#include "scan/VNTTreeArchive.h"
#include "scan/VNTTreeEdit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <QTimer>

#include <cerrno>
#include <mutex>

#include <sys/stat.h>

namespace {

// Takes a folder section from a scan or a stored result to rows on screen. A finished tree arrives
// on the main thread, requestLevel turns one of its folders into sorted rows, and installLevel
// puts rows, path and buttons in place together. scanResults_ is the section's result and
// drillResults_ the level on screen, which points into a tree and keeps all of it alive. Work on
// other threads comes back through the main thread's queue and is dropped when pending_ or
// installGeneration_ shows that something newer was asked for. A worker raises lockDrillDown
// before it hands over a result, so nobody drills out of a level about to be replaced.
const QString kCellNib = QStringLiteral("TALVENFolderCell");
// Five times a second: the progress line, and the map of the first level as
// the walk measures it.
constexpr int kProgressIntervalMs = 200;
// A level of this many entries builds and sorts in a few milliseconds; above
// it the work leaves the main thread.
constexpr std::size_t kDefaultLargeLevel = 4000;
// Freeing fewer rows than this costs less than handing them over.
constexpr std::size_t kReleaseInPlaceRows = 2000;

} // namespace

// One change of the level on screen: the level, the path it is shown
// under, what else changes, and in which order the rows come.
struct TALVENFolderSection::LevelRequest {
    // May be null, which gives an empty level. When it is a folder below the top, the pointer
    // shares ownership of the whole tree, so a request waiting for its rows keeps that tree alive.
    std::shared_ptr<VNTFileContainer> level;
    // Becomes drillDownPath_ for Drill and Edit. Result takes the path from the level's own name
    // instead, and Sort leaves the path on screen as it is.
    std::optional<std::string> path;
    LevelChange change = LevelChange::Drill;
    // Result and Drill set the sort button to size order whatever stands here, so those two have
    // to be requested with BySize or button and rows would disagree.
    RowOrder order = RowOrder::BySize;
    // Runs last in installLevel, when rows, path and buttons are in place. A request replaced by a
    // newer one is dropped without running it.
    std::function<void()> shown;
};

namespace {

// The box layout, at any depth below `layout`, that holds `widget` itself.
QBoxLayout* layoutHolding(QLayout* layout, QWidget* widget)
{
    // The recursion passes the layout() of each item, which is null for a widget or a spacer, so
    // those branches end here.
    if (!layout)
        return nullptr;
    // indexOf finds only widgets placed directly in this box, so a match is the row the widget
    // stands in and not some layout further out.
    if (auto* box = qobject_cast<QBoxLayout*>(layout); box && box->indexOf(widget) >= 0)
        return box;
    for (int i = 0; i < layout->count(); ++i)
        if (QBoxLayout* found = layoutHolding(layout->itemAt(i)->layout(), widget))
            return found;
    return nullptr;
}

} // namespace

// flags_ is held by shared pointer because scan and load callbacks write to it from their own
// threads, possibly after the section has been destroyed.
TALVENFolderSection::TALVENFolderSection(const QString& nibName, const QString& cellIdentifier,
                                         TALVENSectionServices services, QObject* parent)
    : TALVENViewController(nibName, services, parent)
    , flags_(std::make_shared<Flags>())
    , cellIdentifier_(cellIdentifier)
    , trash_(services.trash)
{
    registerFolderClasses();
}

TALVENFolderSection::~TALVENFolderSection()
{
    // Its filters on the table and the cells go before the section's own parts.
    delete trashActions_;
    trashActions_ = nullptr;
    // The callbacks given to the recorder check a QPointer on the main thread, so an outcome that
    // still arrives after this finds no section and is discarded.
    if (recorder_)
        recorder_->cancel();
    // The trees and rows may be large; they need not hold up the window.
    releaseInBackground(std::move(scanArray_));
    // This and scanResults_ often own the same tree. Handing over one of them then only drops a
    // reference, and the nodes are freed when the last owner lets go.
    releaseInBackground(std::move(drillResults_));
    releaseInBackground(std::move(scanResults_));
}

// Stays true beyond the end of the walk, until the outcome is installed: for a large first level
// that includes the time its rows are being built.
bool TALVENFolderSection::isScanRunningNow() const
{
    return flags_->isScanRunningNow.load();
}

// scanFolder_ keeps its value after a scan has ended, so the flag has to be asked first; without
// it the last scanned folder would be reported as being scanned.
std::optional<std::string> TALVENFolderSection::folderBeingScanned() const
{
    if (!isScanRunningNow())
        return std::nullopt;
    return PathBytes::fromURL(scanFolder_);
}

// While this is true, drilling down or up, filtered trees and refreshed trees are turned away. It
// is raised on the worker thread and lowered on the main thread by whatever installs or rejects
// the result.
bool TALVENFolderSection::lockDrillDown() const
{
    return flags_->lockDrillDown.load();
}

// A size of 0 in the services means the default. Callers test with "greater than", so by default a
// level of 4000 entries is built in place and one of 4001 goes to a thread.
std::size_t TALVENFolderSection::largeLevelSize() const
{
    const std::size_t size = services().largeLevelSize;
    return size == 0 ? kDefaultLargeLevel : size;
}

// Brings the page to its empty state and then builds the helpers. The order matters: the trash
// actions must exist before setUpMap, which lets them adopt the map's view. Widgets a page lacks
// are null and are skipped.
void TALVENFolderSection::setUpResultsPage()
{
    const bool oldSystem = this->oldSystem();
    setRowOrder(RowOrder::BySize);
    setText(dateLabel_, QString());
    if (tableView_) {
        if (!oldSystem)
            tableView_->registerNib(kCellNib, cellIdentifier_);
        // The section is both data source and delegate, so the table draws straight from
        // scanArray_. Whoever replaces the rows has to reload the table afterwards.
        tableView_->setDataSource(this);
        tableView_->setDelegate(this);
        if (!trashActions_)
            trashActions_ = new TALVENFolderTrash(*this, trash_);
    }
    drillDownPath_.reset();
    setShown(backButton_, false);
    setShown(folderLabel_, true);
    setShown(scanButton_, true);
    setShown(cancelButton_, false);
    setShown(scanProgress_, false);
    setShown(scanCountLabel_, false);
    setShown(leftOutLine_, false);
    showNote(QString());
    setText(totalLabel_, QString());

    if (scrollView_ && scrollView_->parentWidget()) {
        auto* layout = qobject_cast<QBoxLayout*>(scrollView_->parentWidget()->layout());
        search_ = new TALVENSearchController(*this, view(), layout, layout ? layout->indexOf(scrollView_) : 0);
        // resultInstalled also follows a cancelled or failed scan, so the search is told about
        // those ends as well as about a new result.
        connect(this, &TALVENFolderSection::resultInstalled, search_, &TALVENSearchController::resultChanged);
    }
    refresher_ = new TALVENFolderRefresher(*this, view());
    // The list of what could not be read opens from beside the note.
    if (noteLabel_ && noteLabel_->parentWidget()) {
        // The label may sit in a nested layout, hence the search through all depths. If no box
        // holds it, no button is made, and setShown copes with the null pointer later.
        if (QBoxLayout* row = layoutHolding(noteLabel_->parentWidget()->layout(), noteLabel_)) {
            const int at = row->indexOf(noteLabel_);
            unreadableButton_ = new QPushButton(QStringLiteral("List\u2026"), noteLabel_->parentWidget());
            unreadableButton_->setObjectName(QStringLiteral("unreadableButton"));
            unreadableButton_->setAccessibleName(QStringLiteral("List the folders that could not be read"));
            unreadableButton_->setFlat(true);
            unreadableButton_->setStyleSheet(QStringLiteral("color: rgb(240, 200, 120); text-decoration: underline;"));
            unreadableButton_->setCursor(Qt::PointingHandCursor);
            // Hidden until showUnreadableNote needs it; showNote with an empty text hides it again
            // together with the note.
            unreadableButton_->hide();
            connect(unreadableButton_, &QPushButton::clicked, this, &TALVENFolderSection::showUnreadableList);
            row->insertWidget(at + 1, unreadableButton_);
        }
    }

    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(kProgressIntervalMs);
    connect(progressTimer_, &QTimer::timeout, this, &TALVENFolderSection::updateProgressLine);
    setUpMap();

    if (oldSystem) {
        for (TALVENButton* button : {backButton_, sortButton_, scanButton_, cancelButton_}) {
            if (button)
                button->set10p7Mode();
        }
    }
}


// --- Scanning ---------------------------------------------------------------

bool TALVENFolderSection::startScan(std::shared_ptr<TALVENScanRecorder> recorder, const QUrl& folder)
{
    // The scan's result replaces the tree a refresh would have changed.
    if (refresher_)
        refresher_->cancel();
    // The outcome callback raises the lock on the recorder's side, where the section must not be
    // touched. It therefore gets its own share of the flags and leaves the QPointer to the main
    // thread.
    std::shared_ptr<Flags> flags = flags_;
    QPointer<TALVENFolderSection> self(this);
    // Both steps reach the section through the main thread's queue, in
    // order, so neither can arrive before this call has set the section up.
    const bool started = recorder->start(
        folder,
        [flags, self](TALVENScanRecorder::Outcome outcome) {
            // Raised before the outcome is queued. If it were raised on arrival, a click handled
            // in between could drill in the old level while its replacement is already waiting.
            flags->lockDrillDown = true;
            runOnMainThread([self, outcome = std::move(outcome)]() mutable {
                if (self)
                    self->installScanOutcome(std::move(outcome));
            });
        },
        [self](TALVENScanRecorder::Outcome outcome) {
            runOnMainThread([self, outcome = std::move(outcome)] {
                if (self)
                    self->scanStored(outcome);
            });
        });
    // Up to here only a running refresh has been cancelled. A refused start therefore leaves the
    // level, the scan folder and the buttons as they were, with just the note added.
    if (!started) {
        showNote(noThreadForScanText());
        return false;
    }

    recorder_ = std::move(recorder);
    // Makes every stored load already under way out of date: installStoredResult compares its
    // number with this one and drops the tree.
    ++installGeneration_;
    flags_->isScanRunningNow = true;
    // Put back when the scan fails, or when it is cancelled with an earlier level still on screen,
    // so that scanFolder_ matches the result that stays.
    folderBeforeScan_ = scanFolder_;
    scanFolder_ = folder;
    // The level on screen keeps its own tree alive and stays browsable.
    releaseInBackground(std::move(scanResults_));
    scanResults_.reset();
    showNote(QString());
    setShown(scanButton_, false);
    setShown(sortButton_, false);
    setShown(scanProgress_, true);
    setShown(cancelButton_, true);
    if (cancelButton_)
        cancelButton_->setEnabled(true);
    estimate_ = VNTScanEstimate(earlierEntriesOf(folder));
    scanClock_.start();
    if (scanProgress_) {
        // A bar that fills when the folder's earlier size is known, else the
        // busy indicator beside the live count.
        scanProgress_->setRange(0, estimate_.known() ? 100 : 0);
        scanProgress_->setValue(0);
    }
    // Draws the line with zero counts at once; the first timer tick is 200 ms away, and until then
    // the label would still show the previous scan's text.
    showProgressLine(VNTScanProgress{});
    setShown(scanCountLabel_, true);
    if (progressTimer_)
        progressTimer_->start();
    return true;
}

bool TALVENFolderSection::loadStoredResult(LoadKind kind, std::function<std::optional<StoredResult>()> read)
{
    // A Requested load takes the next number and so outdates earlier ones; any other kind shares
    // the current number and gives way to whatever is requested later. With the counter at 3, a
    // Requested load carries 4 and raises the counter, and a load still carrying 3 is dropped on
    // arrival. The counter moves only after the thread has started, so a refused start does not
    // spoil a load already running.
    const uint64_t generation = kind == LoadKind::Requested ? installGeneration_ + 1 : installGeneration_;
    std::shared_ptr<Flags> flags = flags_;
    QPointer<TALVENFolderSection> self(this);
    const bool started = runInBackground([generation, flags, self, read = std::move(read)] {
        // Runs on the background thread, so `read` must not touch widgets. An empty optional ends
        // the load quietly: no lock is raised, nothing is installed and the level on screen stays.
        std::optional<StoredResult> result = read();
        if (!result)
            return;
        // The folder totals are worked out here, not on the main thread.
        if (result->root)
            (void)result->root->valueOfSubitems();
        // Raised only when there is something to deliver. installStoredResult has to lower it
        // again on each path that installs no level.
        flags->lockDrillDown = true;
        runOnMainThread([self, generation, result = std::move(*result)]() mutable {
            if (self)
                self->installStoredResult(generation, std::move(result));
            else
                releaseInBackground(std::move(result.root));
        });
    });
    // The level on screen stays; a load already under way goes on.
    if (started && kind == LoadKind::Requested)
        installGeneration_ = generation;
    return started;
}

void TALVENFolderSection::installStoredResult(uint64_t generation, StoredResult result)
{
    // A scan or another load was asked for since: that one will be shown,
    // and until then the level on screen may be browsed again.
    if (generation != installGeneration_ || isScanRunningNow()) {
        flags_->lockDrillDown = false;
        releaseInBackground(std::move(result.root));
        return;
    }
    // Without a tree no level is installed: drilling may go on at once.
    if (!result.root)
        flags_->lockDrillDown = false;
    // With a tree the lock is still up at this point. When the callback goes on to showResult,
    // updateScanResults lowers it once the rows are on screen.
    result.install(std::move(result.root));
}

void TALVENFolderSection::setScanEnabled(bool enabled)
{
    if (scanButton_)
        scanButton_->setEnabled(enabled);
}

void TALVENFolderSection::reloadTable()
{
    if (tableView_)
        tableView_->reloadData();
}

// Only asks the recorder to stop. The page keeps its scanning state until the cancelled outcome
// comes through installScanOutcome, which does the tidying up.
void TALVENFolderSection::cancelClicked()
{
    if (recorder_)
        recorder_->cancel();
}

void TALVENFolderSection::cancelScan()
{
    cancelClicked();
}

// Receives all three ends of a scan. Cancelled is tested before failed, so an outcome that carries
// both counts as cancelled and shows no failure note.
void TALVENFolderSection::installScanOutcome(TALVENScanRecorder::Outcome outcome)
{
    // With no recorder, a timer tick that still comes leaves the progress line and the map alone
    // while the rows of the result are being built.
    recorder_.reset();
    scanEnded(outcome);
    if (outcome.cancelled) {
        installCancelledScan(std::move(outcome.root));
        return;
    }
    if (outcome.failed()) {
        installFailedScan(outcome.scanError);
        return;
    }
    // Copied out first because the callback below takes the outcome by move; in one call the order
    // in which arguments are evaluated is not fixed, and outcome.root could already be empty.
    std::shared_ptr<VNTFileContainer> root = outcome.root;
    showResult(std::move(root), [this, outcome = std::move(outcome)] {
        // The note was cleared when the scan began; one about the storing
        // may already be there, when the rows took longer than the write.
        if (outcome.unreadableFolders > 0)
            showUnreadableNote(outcome.unreadableFolders);
        // The subclass hook runs before the signal, so listeners to resultInstalled meet a section
        // that has finished its own work on the result.
        scanShown(outcome);
        emit resultInstalled();
    });
}

// Hook for subclasses, called for finished, cancelled and failed scans alike, before the section
// has installed anything of the outcome.
void TALVENFolderSection::scanEnded(const TALVENScanRecorder::Outcome& outcome)
{
    (void)outcome;
}

// Hook for the number of entries an earlier scan of this folder had; startScan feeds it to the
// estimate behind the percentage and the time left.
uint64_t TALVENFolderSection::earlierEntriesOf(const QUrl& folder) const
{
    (void)folder;
    return 0;
}

// Hook for a finished scan only, called once its rows are on screen; cancelled and failed outcomes
// do not get here.
void TALVENFolderSection::scanShown(const TALVENScanRecorder::Outcome& outcome)
{
    (void)outcome;
}

// Hook for the recorder's second step. An override that does not call this version has to emit
// resultStored itself, or listeners wait in vain.
void TALVENFolderSection::scanStored(const TALVENScanRecorder::Outcome& outcome)
{
    (void)outcome;
    emit resultStored();
}

void TALVENFolderSection::installCancelledScan(std::shared_ptr<VNTFileContainer> root)
{
    // The partial tree is never shown. The result that was on screen before
    // the scan (browsed meanwhile, perhaps) is the section's result again,
    // at the level it is at.
    releaseInBackground(std::move(root));
    if (drillResults_) {
        const VNTFileContainer* top = drillResults_.get();
        // drillResults_ may be a folder deep inside its tree, while scanResults_ has to be the
        // root, so the parents are followed to the top.
        while (top->parentContainer())
            top = top->parentContainer();
        releaseInBackground(std::move(scanResults_));
        // This pointer shares ownership with drillResults_ but points at the root. Wrapping the
        // raw pointer on its own would create a second owner and free the tree twice.
        scanResults_ = std::shared_ptr<VNTFileContainer>(drillResults_, const_cast<VNTFileContainer*>(top));
        scanFolder_ = folderBeforeScan_;
        scanFinishedOrCancelled();
        const bool below = drillResults_->parentContainer() != nullptr;
        // Set after scanFinishedOrCancelled, which hides the back button and shows the folder
        // label as for a top level; here the level may lie deeper.
        setShown(backButton_, below);
        setShown(folderLabel_, !below);
        flags_->lockDrillDown = false;
        flags_->isScanRunningNow = false;
        emit resultInstalled();
        return;
    }
    // Nothing was on screen: the cancelled folder's path over an empty table.
    pending_.reset();
    // Also clears the line about entries left out, which would otherwise describe rows that are no
    // longer there.
    showLeftOut({});
    releaseInBackground(std::move(scanResults_));
    setLevel(nullptr);
    setRows({}, 0.0f);
    // scanFolder_ is left alone in this branch, so the path written here is that of the folder
    // whose scan was cancelled.
    cancelledScanResults();
    emit resultInstalled();
}

void TALVENFolderSection::installFailedScan(const QString& reason)
{
    // Nothing was scanned: the result on screen before Scan was pressed (if
    // any) stays the section's result, at the level it is at, and the stored
    // ones were not touched.
    if (drillResults_) {
        const VNTFileContainer* top = drillResults_.get();
        while (top->parentContainer())
            top = top->parentContainer();
        releaseInBackground(std::move(scanResults_));
        scanResults_ = std::shared_ptr<VNTFileContainer>(drillResults_, const_cast<VNTFileContainer*>(top));
        const bool below = drillResults_->parentContainer() != nullptr;
        setShown(backButton_, below);
        setShown(folderLabel_, !below);
    }
    // Unlike after a cancelled scan, the earlier folder is put back even when no level is on
    // screen: the failed folder never becomes the section's folder.
    scanFolder_ = folderBeforeScan_;
    scanFinishedOrCancelled();
    flags_->lockDrillDown = false;
    flags_->isScanRunningNow = false;
    showNote(scanFailedText(reason));
    emit resultInstalled();
}

void TALVENFolderSection::updateProgressLine()
{
    if (recorder_)
        showProgressLine(recorder_->progress());
    // The map of the first level grows with the walk, once a tick.
    if (recorder_ && map_ && map_->isShown()) {
        // The snapshot is taken only while the map is visible. A null one means there is nothing
        // to draw on this tick, and the map keeps its last picture.
        if (auto snapshot = recorder_->firstLevelSnapshot()) {
            // The name is read before the call below moves the snapshot away.
            const QString path = displayText(std::string(snapshot->itemName()));
            map_->showLevel(std::move(snapshot), path);
        }
    }
}

// --- The map beside the table --------------------------------------------------

void TALVENFolderSection::setUpMap()
{
    map_ = new TALVENFolderMap(scrollView_, sortButton_, services().defaults ? *services().defaults : UserDefaults::standardUserDefaults(), this);
    TALVENTreemapView* view = map_->view();
    // Without a view there is nothing to connect; the map object stays, and the callers that need
    // its view check for null.
    if (!view)
        return;
    if (trashActions_)
        trashActions_->adoptMap(view);
    // While a scan runs the map is the walk's first level, not the rows':
    // its tiles choose nothing.
    connect(view, &TALVENTreemapView::entrySelected, this, [this](const QByteArray& name) {
        if (isScanRunningNow())
            return;
        // The map draws the entries of the tree, while the rows leave out hidden items and small
        // files. A tile without a row gives -1 and selects nothing.
        const int row = rowNamed(name);
        if (row >= 0 && tableView_) {
            tableView_->selectRowIndexes(row);
            tableView_->scrollRowToVisible(row);
        }
    });
    // The name goes through the same drill as a row. For a file childContainerNamed finds no
    // folder, so activating its tile changes nothing.
    connect(view, &TALVENTreemapView::entryActivated, this, [this](const QByteArray& name) {
        if (!isScanRunningNow())
            drillDownOneLevel(name.toStdString());
    });
    connect(view, &TALVENTreemapView::previewRequested, this, [this](const QByteArray& name) {
        if (isScanRunningNow())
            return;
        const int row = rowNamed(name);
        if (row >= 0)
            quickLookItem(scanArray_[std::size_t(row)]->folderFullPath());
    });
    if (tableView_) {
        // The other direction of the link: a row chosen in the table marks its tile. With no valid
        // row an empty name is passed on.
        connect(tableView_, &TableView::selectionDidChange, this, [this] {
            const int row = tableView_->selectedRow();
            if (map_->view())
                map_->view()->setSelectedName(row >= 0 && std::size_t(row) < scanArray_.size()
                                                  ? scanArray_[std::size_t(row)]->folderName()
                                                  : std::string());
        });
    }
}

// Called through the event queue from setLevel, so it reads the path that installLevel or its
// caller has set in the meantime, and not the path of the level before.
void TALVENFolderSection::showLevelOnMap()
{
    if (!map_)
        return;
    const std::string path = drillDownPath_ ? *drillDownPath_ : std::string();
    map_->showLevel(drillResults_, displayText(path));
}

// Compares the raw bytes of the names, not their display text, because two different names can
// look the same once converted. Returns -1 when no row matches.
int TALVENFolderSection::rowNamed(const QByteArray& name) const
{
    const std::string_view wanted(name.constData(), std::size_t(name.size()));
    for (std::size_t i = 0; i < scanArray_.size(); ++i) {
        if (scanArray_[i]->folderName() == wanted)
            return int(i);
    }
    return -1;
}

void TALVENFolderSection::showProgressLine(const VNTScanProgress& progress)
{
    if (!scanCountLabel_)
        return;
    const QString path = displayText(PathBytes::fromURL(scanFolder_));
    // Before the recorder is stored, and after it is gone, no measure can be asked for, so plain
    // file size stands in.
    const VNTSizeMeasure measure = recorder_ ? recorder_->sizeMeasure() : VNTSizeMeasure::FileSize;
    std::optional<VNTScanEstimate::Reading> reading;
    if (estimate_.known()) {
        // The clock counts milliseconds and the estimate wants seconds: 2500 ms is passed as 2.5.
        reading = estimate_.read(progress.entries, static_cast<double>(scanClock_.elapsed()) / 1000.0);
        if (scanProgress_)
            scanProgress_->setValue(reading->percent);
    }
    const VNTScanEstimate::Reading* shown = reading ? &*reading : nullptr;
    const QString counts = progressText(progress, measure, shown);
    // The folder's path gives way first when the line is short of room.
    PlainText::setFittedPathLabelText(scanCountLabel_, path, scanningPrefix(),
                                      QStringLiteral("\u2026 ") + counts);
    // A screen reader reads the whole line, not a fixed caption.
    scanCountLabel_->setAccessibleName(scanningText(path, progress, measure, shown));
}

// --- Showing a level ----------------------------------------------------------

void TALVENFolderSection::showResult(std::shared_ptr<VNTFileContainer> root, std::function<void()> shown)
{
    // A caller may hand in the very tree the section already holds; then there is nothing to
    // replace, and only the level is requested anew.
    if (scanResults_ != root) {
        releaseInBackground(std::move(scanResults_));
        scanResults_ = root;
    }
    // No path is given because a Result reads it from the root's name when it is installed.
    // scanResults_ is already the new tree by then, even while a large level is still being built.
    requestLevel(std::move(root), std::nullopt, LevelChange::Result, RowOrder::BySize, std::move(shown));
}

// Shows another tree at the place the user is in, or at the nearest folder above it that this tree
// has. It does not touch scanResults_; a caller that replaces the result does that itself.
void TALVENFolderSection::showFilteredTree(std::shared_ptr<VNTFileContainer> tree)
{
    if (!tree || lockDrillDown())
        return;
    std::shared_ptr<VNTFileContainer> shown = std::move(tree);
    const std::string root(shown->itemName());
    const std::string path = drillDownPath_.value_or(root);
    VNTFileContainer* level = shown.get();
    std::string levelPath = root;
    // Follows the part of the path below the root name by name. With root "/home/a" and path
    // "/home/a/docs/x" the rest is "/docs/x", which gives "docs" and then "x". If "x" is missing,
    // the level shown is "/home/a/docs".
    if (path.size() > root.size() && path.compare(0, root.size(), root) == 0) {
        std::string_view rest = std::string_view(path).substr(root.size());
        while (!rest.empty()) {
            const std::size_t slash = rest.find('/');
            const std::string_view name = rest.substr(0, slash);
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
            // The rest starts with a slash, so the first name cut off is empty; a doubled slash
            // gives another. Neither stands for a folder.
            if (name.empty())
                continue;
            VNTFileContainer* child = TALVENScanRows::childContainerNamed(*level, name);
            if (!child)
                break;
            // The level and its path move on together, so that stopping at a missing name leaves a
            // matching pair.
            level = child;
            levelPath = TALVENScanRows::pathByAppending(levelPath, name);
        }
    }
    // Shares ownership of the new tree while pointing at the folder found, so the tree lives as
    // long as the level does.
    requestLevel(std::shared_ptr<VNTFileContainer>(shown, level), levelPath, LevelChange::Drill, RowOrder::BySize, {});
}

bool TALVENFolderSection::installRefreshedTree(const std::shared_ptr<VNTFileContainer>& old,
                                               std::shared_ptr<VNTFileContainer> fresh)
{
    // The refresh worked from `old`. If the section has since taken another result, or a scan or a
    // load is about to bring one, the new tree would overwrite newer data, so the caller gets
    // false and nothing changes.
    if (!fresh || !old || scanResults_ != old || isScanRunningNow() || lockDrillDown())
        return false;
    releaseInBackground(std::move(scanResults_));
    // Dropping the old result does not pull the level away: drillResults_ keeps the old tree alive
    // until the new level is installed.
    scanResults_ = fresh;
    showFilteredTree(fresh);
    resultRefreshed(fresh);
    return true;
}

// This version stores nothing and therefore reports the refresh as stored at once. An override
// that uses storeRefreshed gets the signal from there.
void TALVENFolderSection::resultRefreshed(const std::shared_ptr<VNTFileContainer>& root)
{
    (void)root;
    emit refreshStored();
}

// Writes a refreshed result on a background thread, where a write overtaken by a newer one is
// skipped. While the section lives, each call ends in one refreshStored, also when its write was
// skipped, failed or got no thread.
void TALVENFolderSection::storeRefreshed(std::function<QString()> write)
{
    std::shared_ptr<RefreshStores> stores = refreshStores_;
    uint64_t generation = 0;
    {
        std::lock_guard lock(stores->mutex);
        generation = ++stores->newest;
    }
    QPointer<TALVENFolderSection> self(this);
    const bool started = runInBackground([self, stores, generation, write = std::move(write)] {
        QString failure;
        {
            // Held for the whole write, so two writes cannot overlap. If number 2 was handed out
            // before number 1 gets the lock, 1 no longer equals newest and writes nothing.
            std::lock_guard lock(stores->mutex);
            if (generation == stores->newest)
                failure = write();
        }
        runOnMainThread([self, failure] {
            if (!self)
                return;
            // Empty means that the write succeeded or was skipped; only a real reason reaches the
            // note.
            if (!failure.isEmpty())
                self->showNote(refreshNotStoredText(failure));
            emit self->refreshStored();
        });
    });
    if (!started) {
        showNote(noThreadForScanText());
        emit refreshStored();
    }
}

QString TALVENFolderSection::refreshNotStoredText(const QString& reason)
{
    return QStringLiteral("The refreshed result could not be stored: %1").arg(reason);
}

// Empties the section but still names a folder. pending_ goes first, since rows still being built
// for an earlier level would otherwise arrive later and fill the table again.
void TALVENFolderSection::showNoResult(const std::string& pathBytes)
{
    pending_.reset();
    showLeftOut({});
    releaseInBackground(std::move(scanResults_));
    scanResults_.reset();
    setLevel(nullptr);
    setRows({}, 0.0f);
    drillDownPath_.reset();
    setShown(backButton_, false);
    setShown(folderLabel_, true);
    setFolderPath(pathBytes);
    setText(totalLabel_, QString());
    setRowOrder(RowOrder::BySize);
    reloadAndScrollToTop();
}

// The one way to change the level apart from emptying it or sorting a small one. A level up to the
// size limit is on screen when this returns; a larger one appears later, and until then the old
// level stays usable.
void TALVENFolderSection::requestLevel(std::shared_ptr<VNTFileContainer> level, std::optional<std::string> path,
                                       LevelChange change, RowOrder order, std::function<void()> shown)
{
    auto request = std::make_shared<LevelRequest>();
    request->level = std::move(level);
    request->path = std::move(path);
    request->change = change;
    request->order = order;
    request->shown = std::move(shown);
    // Drops the older request. Its worker runs on, but finds on arrival that pending_ is no longer
    // its own request and throws its rows away.
    pending_.reset();

    // The thresholds are read here because the worker must not ask the section for them; the rows
    // are built with the values at the time of the request.
    const uint64_t hidden = compareHiddenItem();
    const uint64_t large = compareLargeFile();
    // The count is that of the folder's direct entries, before hidden and small ones are left out,
    // as that is the amount of work to be done.
    if (request->level && request->level->subitems().size() > largeLevelSize()) {
        QPointer<TALVENFolderSection> self(this);
        std::shared_ptr<const LevelRequest> asked = request;
        const bool started = runInBackground([self, asked, hidden, large] {
            auto rows = std::make_shared<TALVENScanRows::Level>(TALVENScanRows::populate(*asked->level, hidden, large));
            if (asked->order == RowOrder::ByName)
                TALVENScanRows::sortByName(rows->rows);
            runOnMainThread([self, asked, rows]() mutable {
                // Comparing the request pointers is enough to tell whether this is still the
                // latest one, since each call makes a new request.
                if (self && self->pending_ == asked) {
                    // Cleared before installing, because the request's callback may ask for
                    // another level; clearing it afterwards would drop that new request.
                    self->pending_.reset();
                    self->installLevel(*asked, std::move(*rows));
                    // Sent only for levels built on a thread. For a small level the return of
                    // requestLevel already says the same.
                    emit self->levelShown();
                } else {
                    // Replaced by a newer change: freed off the main thread.
                    releaseInBackground(std::move(rows->rows));
                }
            });
        });
        if (started) {
            // Set only after the thread has started, which is early enough: the finished rows come
            // through the main thread's queue and cannot be handled before this call returns.
            pending_ = std::move(asked);
            return;
        }
        // Without a thread the rows are built here, as for a small level.
    }
    // Stays empty when the level is null, so installLevel then shows an empty table.
    TALVENScanRows::Level rows;
    if (request->level) {
        rows = TALVENScanRows::populate(*request->level, hidden, large);
        if (order == RowOrder::ByName)
            TALVENScanRows::sortByName(rows.rows);
    }
    installLevel(*request, std::move(rows));
}

// Puts a built level on screen in one go on the main thread. Level and rows are replaced before
// any reload, since the table asks for cells from scanArray_ and those look their folders up in
// drillResults_.
void TALVENFolderSection::installLevel(const LevelRequest& request, TALVENScanRows::Level rows)
{
    showLeftOut(rows.leftOut);
    setLevel(request.level);
    setRows(std::move(rows.rows), rows.total);
    std::string levelPath;
    if (request.change == LevelChange::Result)
        levelPath = request.level ? std::string(request.level->itemName()) : std::string();
    else
        levelPath = (request.change == LevelChange::Drill ? request.path : drillDownPath_).value_or(std::string());
    // Worked out once for the level and passed to each cell as it is filled, so it must be ready
    // before the reloads in the switch below.
    trashPlace_ = request.level ? TALVENScanCellFiller::trashPlaceOfLevel(*request.level, levelPath)
                                : TALVENScanCellFiller::TrashPlace{};
    switch (request.change) {
    case LevelChange::Result:
        updateScanResults();
        break;
    case LevelChange::Drill: {
        // A folder without a parent is the top of its tree: there is nowhere to go back to, and
        // the folder label takes the place of the button.
        const bool top = !request.level || !request.level->parentContainer();
        setShown(backButton_, !top);
        setShown(folderLabel_, top);
        // Must come before the next call, which reads the path from this member.
        drillDownPath_ = request.path;
        updateScanResultsDrillDown();
        break;
    }
    // Sorting stays on the same level, so path, total and back button are not touched; only the
    // order and the scroll position change.
    case LevelChange::Sort:
        setRowOrder(request.order);
        reloadAndScrollToTop();
        break;
    case LevelChange::Edit:
        drillDownPath_ = request.path;
        setText(totalLabel_, buildString(VNTNumber::fromDouble(static_cast<double>(scanTotal_))));
        setRowOrder(request.order);
        // Reloads without scrolling to the top, unlike the other changes, so the user keeps their
        // place in the list after an edit.
        if (tableView_)
            tableView_->reloadData();
        break;
    }
    if (request.shown)
        request.shown();
}

// Replaces the tree on screen with an edited copy and stays at the same folder and in the same
// order. Returns false, with nothing changed, when a scan runs, when there is no tree, or when the
// level no longer belongs to `oldRoot`.
bool TALVENFolderSection::installEditedTree(const std::shared_ptr<VNTFileContainer>& oldRoot,
                                            std::shared_ptr<VNTFileContainer> root, std::function<void()> shown)
{
    if (!drillResults_ || !root || isScanRunningNow())
        return false;
    const VNTFileContainer* onScreen = drillResults_.get();
    while (onScreen->parentContainer())
        onScreen = onScreen->parentContainer();
    // The edit was made from `oldRoot`. Putting it over any other tree would bring back a result
    // the section has already left.
    if (onScreen != oldRoot.get())
        return false;
    const std::string rootPath(root->itemName());
    const std::string levelPath = drillDownPath_.value_or(rootPath);
    // Gives no names when the level's path does not lie below the root; that case, like a folder
    // the edit removed, falls back to the root.
    const auto names = VNTTreeEdit::namesBelow(rootPath, levelPath);
    const VNTFileItem* found = names ? VNTTreeEdit::find(*root, *names) : nullptr;
    VNTFileContainer* level = found && found->asContainer() ? const_cast<VNTFileContainer*>(found->asContainer())
                                                            : root.get();
    // The level on screen can come from a tree other than the section's result, such as a filtered
    // one; then the result is left as it is.
    if (scanResults_.get() == oldRoot.get()) {
        releaseInBackground(std::move(scanResults_));
        scanResults_ = root;
    }
    std::shared_ptr<VNTFileContainer> kept = root;
    // Runs when the edited rows are on screen. The captured pointer keeps the new tree alive for
    // resultEdited, whatever happens to the level until then.
    auto edited = [this, kept = std::move(kept), shown = std::move(shown)] {
        resultEdited(kept);
        if (shown)
            shown();
    };
    // The path follows the folder that was found: after a fall back to the root it is the root's
    // path, not that of the folder that is gone.
    requestLevel(std::shared_ptr<VNTFileContainer>(root, level), level == root.get() ? rootPath : levelPath,
                 LevelChange::Edit, sortBySizeFlag_ ? RowOrder::BySize : RowOrder::ByName, std::move(edited));
    return true;
}

// Hook called with the new root after an edited level is shown, and before the caller's own
// callback.
void TALVENFolderSection::resultEdited(const std::shared_ptr<VNTFileContainer>& root)
{
    (void)root;
}

// Shared with the writing threads, so it outlives the section if need be. With 3 asked for and 3
// written, a late write number 2 sees 2 <= 3 and leaves the newer file alone.
struct TALVENFolderSection::EditedWrites {
    // Held during the write itself, not just while the counters are compared, so two edited
    // results cannot be written at the same time.
    std::mutex mutex;
    uint64_t asked = 0;   // main thread
    uint64_t written = 0; // under mutex
};

void TALVENFolderSection::storeEditedResult(std::shared_ptr<VNTFileContainer> root, std::string file,
                                            std::function<void()> written)
{
    // An empty file name means there is no stored result to update, and the change stays in memory
    // only.
    if (!root || file.empty())
        return;
    if (!editedWrites_)
        editedWrites_ = std::make_shared<EditedWrites>();
    std::shared_ptr<EditedWrites> writes = editedWrites_;
    const uint64_t generation = ++writes->asked;
    QPointer<TALVENFolderSection> self(this);
    const bool started = runInBackground([root, file, writes, generation, self, written = std::move(written)] {
        std::lock_guard<std::mutex> lock(writes->mutex);
        if (generation <= writes->written)
            return;
        std::string error;
        const bool ok = VNTTreeArchive::writeRootToFile(*root, file, &error);
        // Recorded even when the write failed, so that an older tree still waiting for the lock is
        // not written after a newer one was tried.
        writes->written = generation;
        if (ok) {
            // Runs on the background thread with the mutex still held, so the callback must not
            // touch widgets.
            if (written)
                written();
            return;
        }
        const QString reason = TALVENScanRecorder::reasonOf(error);
        runOnMainThread([self, reason] {
            if (self)
                self->appendNote(QStringLiteral("The change could not be stored: %1").arg(reason));
        });
    });
    if (!started)
        appendNote(QStringLiteral("The change could not be stored: the system refused a new thread."));
}

void TALVENFolderSection::setRows(TALVENFolderRows rows, float total)
{
    // The old rows are handed over first; a large list would otherwise be freed on the main thread
    // by the assignment below.
    releaseInBackground(std::move(scanArray_));
    scanArray_ = std::move(rows);
    scanTotal_ = total;
}

void TALVENFolderSection::showLeftOut(const TALVENScanRows::LeftOut& leftOut)
{
    if (!leftOutLine_)
        return;
    // A threshold of 0 for large files means that no files are listed at all, and the text then
    // speaks of "files" instead of "small files".
    const QString text = leftOutText(leftOut, compareLargeFile() == 0);
    leftOutLine_->setText(text);
    leftOutLine_->setVisible(!text.isEmpty());
}

void TALVENFolderSection::leftOutLineClicked()
{
    emit preferencesRequested();
}

// Finds the tree folder behind a row, or null for a file row or an empty level. The lookup table
// is built on the first request and serves the whole level, which spares a search through all
// entries for each cell drawn.
const VNTFileContainer* TALVENFolderSection::levelFolderOf(const TALVENFolderObject& row)
{
    if (!row.folderIsDirectory() || !drillResults_)
        return nullptr;
    if (levelFolders_.empty()) {
        for (const VNTFileItem* child : drillResults_->subitems())
            if (const VNTFileContainer* folder = child->asContainer())
                levelFolders_.emplace(folder->itemName(), folder);
    }
    const auto found = levelFolders_.find(row.folderName());
    return found == levelFolders_.end() ? nullptr : found->second;
}

// Only disk usage gets this text. The shares are worked out the first time a folder's cell is
// drawn and kept until the level changes.
QString TALVENFolderSection::linkSharesToolTip(const TALVENFolderObject& row)
{
    if (shownMeasure() != VNTSizeMeasure::DiskUsage)
        return QString();
    const VNTFileContainer* folder = levelFolderOf(row);
    if (!folder)
        return QString();
    auto shares = linkShares_.find(folder);
    if (shares == linkShares_.end())
        shares = linkShares_.emplace(folder, VNTHardLinkShares::of(*folder)).first;
    return TALVENScanCellFiller::linkSharesText(shares->second);
}

// Looked up once per folder and then kept, as with the link shares; scrolling back to a row does
// not examine its folder again.
VNTUnreadableMarks::Mark TALVENFolderSection::markOf(const TALVENFolderObject& row)
{
    const VNTFileContainer* folder = levelFolderOf(row);
    if (!folder)
        return VNTUnreadableMarks::Mark::None;
    auto mark = marks_.find(folder);
    if (mark == marks_.end())
        mark = marks_.emplace(folder, VNTUnreadableMarks::markOf(*folder)).first;
    return mark->second;
}

void TALVENFolderSection::setLevel(std::shared_ptr<VNTFileContainer> level)
{
    // These three tables hold pointers to folders of the level being left, so they have to be
    // emptied before its tree can go.
    levelFolders_.clear();
    linkShares_.clear();
    marks_.clear();
    // Kept until the end to see whether the new level has the same owner. Going from a folder to
    // its child, both owner_before calls are false, the tree lives on, and `old` simply goes. With
    // another owner they differ, and the old tree is handed to a thread.
    std::shared_ptr<VNTFileContainer> old = std::move(drillResults_);
    drillResults_ = std::move(level);
    // Queued: the level's path and rows are set after this.
    QMetaObject::invokeMethod(this, &TALVENFolderSection::showLevelOnMap, Qt::QueuedConnection);
    // Leaving a tree for good frees all of it: millions of nodes.
    if (old && !drillResults_)
        releaseInBackground(std::move(old));
    else if (old && drillResults_ && old.owner_before(drillResults_) != drillResults_.owner_before(old))
        releaseInBackground(std::move(old));
}

// The two flags are lowered at the very end, so drilling is not allowed again before path, total
// and rows belong to the new result.
void TALVENFolderSection::updateScanResults()
{
    scanFinishedOrCancelled();
    // A result without a tree gives an empty path here instead of a null access.
    drillDownPath_ = std::string(drillResults_ ? drillResults_->itemName() : std::string_view());
    setFolderPath(*drillDownPath_);
    setText(totalLabel_, buildString(VNTNumber::fromDouble(static_cast<double>(scanTotal_)), shownMeasure()));
    setRowOrder(RowOrder::BySize);
    reloadAndScrollToTop();
    flags_->isScanRunningNow = false;
    flags_->lockDrillDown = false;
}

void TALVENFolderSection::cancelledScanResults()
{
    scanFinishedOrCancelled();
    setFolderPath(PathBytes::fromURL(scanFolder_));
    drillDownPath_.reset();
    setText(totalLabel_, QString());
    setText(dateLabel_, QString());
    reloadAndScrollToTop();
    flags_->lockDrillDown = false;
    flags_->isScanRunningNow = false;
}

void TALVENFolderSection::scanFinishedOrCancelled()
{
    if (progressTimer_)
        progressTimer_->stop();
    setShown(scanProgress_, false);
    setShown(scanCountLabel_, false);
    setShown(cancelButton_, false);
    // Disabled as well as hidden; startScan enables it again for the next scan.
    if (cancelButton_)
        cancelButton_->setEnabled(false);
    setShown(scanButton_, true);
    setShown(sortButton_, true);
    setShown(backButton_, false);
    setShown(folderLabel_, true);
}

void TALVENFolderSection::updateScanResultsDrillDown()
{
    setFolderPath(drillDownPath_.value_or(std::string()));
    setText(totalLabel_, buildString(VNTNumber::fromDouble(static_cast<double>(scanTotal_)), shownMeasure()));
    setRowOrder(RowOrder::BySize);
    reloadAndScrollToTop();
}

void TALVENFolderSection::reloadAndScrollToTop()
{
    if (!tableView_)
        return;
    tableView_->reloadData();
    tableView_->scrollToTop();
}

void TALVENFolderSection::showNote(const QString& text)
{
    setText(noteLabel_, text);
    setShown(noteLabel_, !text.isEmpty());
    // Only an empty text hides the list button. A further note, added by appendNote, leaves it
    // beside the text.
    if (text.isEmpty())
        setShown(unreadableButton_, false);
}

void TALVENFolderSection::showUnreadableNote(uint64_t count)
{
    appendNote(unreadableFoldersText(count));
    setShown(unreadableButton_, true);
}

void TALVENFolderSection::showUnreadableList()
{
    if (!scanResults_)
        return;
    // The entries of the list hold plain pointers into this tree. The callback's copy keeps them
    // valid while the list is open, even when the section has moved on to another result.
    std::shared_ptr<VNTFileContainer> tree = scanResults_;
    QPointer<TALVENFolderSection> self(this);
    auto* list = new TALVENUnreadableList(
        VNTUnreadableMarks::listBelow(*tree),
        [self, tree](const VNTUnreadableMarks::Entry& entry) {
            // The tree the list was made from, if it is still the one shown.
            if (!self || self->scanResults_ != tree || self->lockDrillDown())
                return;
            self->noteDrill();
            // The list knows both folder and path, so the level is reached in one step, without
            // passing through the folders in between.
            self->requestLevel(std::shared_ptr<VNTFileContainer>(tree, const_cast<VNTFileContainer*>(entry.folder)),
                               entry.path, LevelChange::Drill, RowOrder::BySize, {});
        },
        view() ? view()->window() : nullptr);
    list->open();
}

void TALVENFolderSection::appendNote(const QString& text)
{
    // showNote replaces the text, so the earlier note is read first. Hiding a note also empties
    // it, which means no old text can come back here.
    const QString before = noteLabel_ ? noteLabel_->text() : QString();
    showNote(before.isEmpty() ? text : before + QLatin1Char(' ') + text);
}

void TALVENFolderSection::refreshTable()
{
    if (pending_) {
        // The change still being built is built again with the new thresholds.
        const LevelRequest again = *pending_;
        // requestLevel clears pending_ at its start, which is why a copy of the request is passed.
        // The copy includes the callback, so it still runs once the rows are shown.
        requestLevel(again.level, again.path, again.change, again.order, again.shown);
    } else if (drillResults_) {
        // Rebuilt as a drill to the same path, so the thresholds are applied afresh; the rows
        // return to size order and to the top of the list.
        requestLevel(drillResults_, drillDownPath_, LevelChange::Drill, RowOrder::BySize, {});
    }
    // Without a level there are no rows to rebuild; the cells on screen
    // still take a changed colour preference.
    if (tableView_)
        tableView_->reloadData();
}

// --- Sorting and drilling -------------------------------------------------------

void TALVENFolderSection::sortClicked()
{
    // A sort asked while another is being built turns that one round.
    const bool bySizeNow = pending_ && pending_->change == LevelChange::Sort ? pending_->order == RowOrder::BySize
                                                                             : sortBySizeFlag_;
    // Two quick clicks on a large level sorted by size ask first for ByName; the second finds that
    // request pending and asks for BySize again, instead of asking for ByName twice.
    const RowOrder order = bySizeNow ? RowOrder::ByName : RowOrder::BySize;
    // A large level is built again from the tree on a thread, as sorting its rows here would hold
    // up the window.
    if (drillResults_ && drillResults_->subitems().size() > largeLevelSize()) {
        requestLevel(drillResults_, drillDownPath_, LevelChange::Sort, order, {});
        return;
    }
    // A small level is put in order where it stands; a change still being
    // built is dropped, as the user now sorts what is on screen.
    pending_.reset();
    setRowOrder(order);
    if (order == RowOrder::BySize)
        TALVENScanRows::sortBySize(scanArray_);
    else
        TALVENScanRows::sortByName(scanArray_);
    reloadAndScrollToTop();
}

void TALVENFolderSection::setRowOrder(RowOrder order)
{
    sortBySizeFlag_ = order == RowOrder::BySize;
    // The button offers the other order.
    if (sortButton_)
        sortButton_->setTitle(sortBySizeFlag_ ? QStringLiteral("Sort by name") : QStringLiteral("Sort by size"));
}

// Works from the level on screen, not from one still being built. An unknown name, or the name of
// a file, leaves everything as it is.
void TALVENFolderSection::drillDownOneLevel(const std::string& name)
{
    if (lockDrillDown() || !drillResults_)
        return;
    VNTFileContainer* child = TALVENScanRows::childContainerNamed(*drillResults_, name);
    if (!child)
        return;
    noteDrill();
    // The child shares ownership with the level it is opened from, so drilling copies nothing and
    // the parents stay reachable for the way back.
    requestLevel(std::shared_ptr<VNTFileContainer>(drillResults_, child),
                 TALVENScanRows::pathByAppending(drillDownPath_, name), LevelChange::Drill, RowOrder::BySize, {});
}

void TALVENFolderSection::drillUpOneLevel()
{
    if (lockDrillDown() || !drillResults_)
        return;
    VNTFileContainer* parent = drillResults_->parentContainer();
    if (!parent)
        return;
    // Level and path go up together: from "/home/a/docs" the parent folder is shown under
    // "/home/a". The top level has no parent and has already returned above.
    requestLevel(std::shared_ptr<VNTFileContainer>(drillResults_, parent),
                 TALVENScanRows::pathByDeletingLastComponent(drillDownPath_.value_or(std::string())),
                 LevelChange::Drill, RowOrder::BySize, {});
}

// --- The table ------------------------------------------------------------------

int TALVENFolderSection::numberOfRowsInTableView(TableView* table)
{
    (void)table;
    return static_cast<int>(scanArray_.size());
}

QWidget* TALVENFolderSection::viewForTableColumn(TableView* table, int column, int row)
{
    (void)column;
    // The table may still ask for a row of a longer level after the rows were replaced; a null
    // view answers that.
    if (row < 0 || static_cast<std::size_t>(row) >= scanArray_.size())
        return nullptr;
    const AppPreferences* preferences = services().preferences;
    auto* cell = qobject_cast<TALVENFolderCellView*>(table->makeViewWithIdentifier(cellIdentifier_, this));
    if (!cell) {
        if (preferences && preferences->run10p7Mode())
            cell = TALVENFolderCellView::tableCellViewWithNibNamed(kCellNib, this);
        if (!cell)
            cell = new TALVENFolderCellView();
        // The identifier lets makeViewWithIdentifier hand this cell out again for another row.
        cell->setIdentifier(cellIdentifier_);
    }
    if (trashActions_)
        trashActions_->adoptCell(cell);
    // Fills the ordinary look first; a mark found below then replaces the icon and its tool tip.
    TALVENScanCellFiller::fill(*cell, *scanArray_[static_cast<std::size_t>(row)], scanTotal_,
                               preferences ? preferences->folderGraphColorPreference() : 0, this, trashPlace_);
    const TALVENFolderObject& shownRow = *scanArray_[static_cast<std::size_t>(row)];
    // Set even when the text is empty, because a reused cell still carries the tool tip of the row
    // it showed before.
    if (QLabel* size = cell->folderSize())
        size->setToolTip(linkSharesToolTip(shownRow));
    if (const VNTUnreadableMarks::Mark mark = markOf(shownRow); mark != VNTUnreadableMarks::Mark::None) {
        if (QToolButton* icon = cell->iconImage()) {
            icon->setIcon(TALVENScanCellFiller::markedIcon(TALVENScanCellFiller::iconName(shownRow, trashPlace_), mark));
            // The reason is looked up only for a folder that could not be read itself; for other
            // marks the tool tip gets an empty reason.
            const QString reason = mark == VNTUnreadableMarks::Mark::Unreadable
                                       ? TALVENUnreadableList::reasonFor(displayText(
                                             TALVENScanRows::pathByAppending(drillDownPath_, shownRow.folderName())))
                                       : QString();
            icon->setToolTip(TALVENScanCellFiller::markToolTip(mark, reason));
        }
    }
    // Only the selected row's buttons can be reached with Tab; otherwise the keyboard would have
    // to pass through the buttons of every visible row.
    cell->setButtonsInTabChain(row == table->selectedRow(), table);
    return cell;
}

// --- Keys ------------------------------------------------------------------------

bool TALVENFolderSection::tableViewHandleKeyPress(TableView* table, QKeyEvent* event, const QString& searchString)
{
    (void)table;
    // Qt marks keys of the number pad, and on macOS the arrow keys, with KeypadModifier. Left in
    // place, it would make a bare press look like a modified one.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    const bool alt = modifiers == Qt::AltModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!plain)
            return false;
        openSelectedRow();
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        // Right counts only without modifiers and Down only with Alt. Returning false gives a
        // plain Down back to the table, which uses it to move the selection.
        if (event->key() == Qt::Key_Right ? !plain : !alt)
            return false;
        // Right and Alt+Down open folders only; on a file they do nothing.
        if (const int row = tableView_ ? tableView_->selectedRow() : -1;
            row >= 0 && static_cast<std::size_t>(row) < scanArray_.size()
            && scanArray_[static_cast<std::size_t>(row)]->folderIsDirectory())
            openSelectedRow();
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Up:
        // The mirror of the case above: Backspace alone or Alt+Up goes to the parent folder, and a
        // plain Up stays with the table.
        if (event->key() == Qt::Key_Backspace ? !plain : !alt)
            return false;
        drillUpOneLevel();
        return true;
    case Qt::Key_Space:
        // In the middle of a typed name the space is a letter of it.
        if (!plain || !searchString.isEmpty())
            return false;
        // Holding the bar down repeats the press; only the first one counts.
        // An open panel showing the selected row (or with no row selected)
        // closes; one showing anything else turns to the selected row.
        if (!event->isAutoRepeat()) {
            // Existence is tested first, so the shared panel is not asked for anything before it
            // has been created.
            const bool open = PreviewPanel::sharedPreviewPanelExists() && PreviewPanel::sharedPreviewPanel()->isVisible();
            const std::optional<std::string> selected = selectedRowPath();
            // Paths are compared byte for byte, which works because pathOfRow builds them the same
            // way as the cells do.
            if (open && (!selected || previewedPath() == *selected))
                PreviewPanel::sharedPreviewPanel()->orderOut();
            else if (selected)
                quickLookItem(*selected);
        }
        // Repeats are reported as handled too, so a bar held down does not reach the table's own
        // key handling.
        return true;
    default:
        return false;
    }
}

QString TALVENFolderSection::typeSelectStringForRow(TableView* table, int row)
{
    (void)table;
    if (row < 0 || static_cast<std::size_t>(row) >= scanArray_.size())
        return QStringLiteral("");
    return displayText(scanArray_[static_cast<std::size_t>(row)]->folderName());
}

void TALVENFolderSection::openSelectedRow()
{
    const int row = tableView_ ? tableView_->selectedRow() : -1;
    if (row < 0 || static_cast<std::size_t>(row) >= scanArray_.size())
        return;
    const TALVENFolderObject& selected = *scanArray_[static_cast<std::size_t>(row)];
    if (selected.folderIsDirectory())
        drillDownOneLevel(selected.folderName());
    else
        quickLookItem(pathOfRow(selected));
}

// Called only while the panel is known to be open. The data source is asked first, and the panel's
// own item serves when it has none.
std::string TALVENFolderSection::previewedPath()
{
    // The panel's item as its data source has it now; what the panel shows
    // catches up when the event loop next turns.
    PreviewPanel* panel = PreviewPanel::sharedPreviewPanel();
    if (PreviewPanelDataSource* source = panel->dataSource())
        return source->previewItemPathAtIndex(panel, panel->currentPreviewItemIndex());
    return panel->currentPreviewItemPath();
}

// Empty when nothing is selected, or when the selection points past the rows, as it can just after
// a shorter level was installed.
std::optional<std::string> TALVENFolderSection::selectedRowPath() const
{
    const int row = tableView_ ? tableView_->selectedRow() : -1;
    if (row < 0 || static_cast<std::size_t>(row) >= scanArray_.size())
        return std::nullopt;
    return pathOfRow(*scanArray_[static_cast<std::size_t>(row)]);
}

std::string TALVENFolderSection::pathOfRow(const TALVENFolderObject& row) const
{
    // As the cells form it: the level's path, "/", and the name.
    return folderPath() + "/" + row.folderName();
}

void TALVENFolderSection::tableViewSelectionDidChange(TableView* table)
{
    (void)table;
    updateRowButtonsReach();
}

void TALVENFolderSection::updateRowButtonsReach()
{
    if (!tableView_)
        return;
    const int selected = tableView_->selectedRow();
    QWidget* focused = QApplication::focusWidget();
    for (QWidget* view : tableView_->visibleViews()) {
        auto* cell = qobject_cast<TALVENFolderCellView*>(view);
        if (!cell)
            continue;
        // Every visible cell is visited, not just the new selection, because the row selected
        // before has to give up its place in the Tab order.
        const bool reach = tableView_->rowForView(cell) == selected;
        // A button that leaves the chain while it has the keyboard hands it
        // back to the table.
        if (!reach && focused && cell->isAncestorOf(focused))
            tableView_->setFocus(Qt::OtherFocusReason);
        cell->setButtonsInTabChain(reach, tableView_);
    }
}

// --- Helpers ----------------------------------------------------------------------

QString TALVENFolderSection::vanishedItemText(const std::string& path)
{
    struct stat st {};
    // lstat looks at the entry itself, so a link whose target is gone still counts as present.
    // ENOTDIR covers a parent folder replaced by a file. Other errors, such as a refused
    // permission, do not prove that the item is gone and give no text.
    if (::lstat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR))
        return QString();
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // "/tmp/a" gives "/tmp". For "/a" the slash is at 0 and cutting there would leave nothing, so
    // the root is named instead.
    const std::string folder = slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
    return QStringLiteral("\u201c%1\u201d is no longer in \u201c%2\u201d: it was moved, renamed or deleted since the "
                          "scan.")
        .arg(displayText(name), displayText(folder));
}

void TALVENFolderSection::showMessage(const QString& text)
{
    Alert::showMessage(view() ? view()->window() : nullptr, text);
}

void TALVENFolderSection::setShown(QWidget* widget, bool shown)
{
    if (widget)
        widget->setVisible(shown);
}

void TALVENFolderSection::setText(QLabel* label, const QString& text)
{
    if (label)
        label->setText(text);
}

OpenPanel TALVENFolderSection::folderPanel(const QString& prompt)
{
    OpenPanel panel = OpenPanel::openPanel();
    panel.setDirectoryURL(QDir::homePath());
    panel.setCanChooseDirectories(true);
    panel.setCanChooseFiles(false);
    panel.setAllowsMultipleSelection(false);
    panel.setPrompt(prompt);
    return panel;
}

// Gives up one reference on another thread. When other owners remain this costs next to nothing;
// only the last one pays for freeing the nodes.
void TALVENFolderSection::releaseInBackground(std::shared_ptr<VNTFileContainer> tree)
{
    if (!tree)
        return;
    // A refused thread leaves the tree to be freed here, when `tree` goes.
    runInBackground([tree = std::move(tree)]() mutable { tree.reset(); });
}

void TALVENFolderSection::releaseInBackground(TALVENFolderRows rows)
{
    // A list of 1999 rows is freed right here when the parameter goes; one of 2000 is handed to a
    // thread.
    if (rows.size() < kReleaseInPlaceRows)
        return;
    // Wrapped in a shared pointer so that copying the task copies a pointer and not the rows.
    auto held = std::make_shared<TALVENFolderRows>(std::move(rows));
    runInBackground([held = std::move(held)]() mutable { held.reset(); });
}

// --- Texts ----------------------------------------------------------------------

QString TALVENFolderSection::scanningPrefix()
{
    return QStringLiteral("Scanning ");
}

// Joins the same parts that showProgressLine fits into the label, but with the path in full
// length.
QString TALVENFolderSection::scanningText(const QString& path, const VNTScanProgress& progress,
                                          VNTSizeMeasure measure, const VNTScanEstimate::Reading* reading)
{
    return scanningPrefix() + path + QStringLiteral("\u2026 ") + progressText(progress, measure, reading);
}

QString TALVENFolderSection::progressText(const VNTScanProgress& progress, VNTSizeMeasure measure,
                                          const VNTScanEstimate::Reading* reading)
{
    const QString items = QLocale().toString(static_cast<qulonglong>(progress.entries));
    QString text =
        QStringLiteral("%1 items, %2").arg(items, buildString(VNTNumber::fromUnsigned(progress.bytes), measure));
    // Without a reading the text ends after the size. With one it goes on, for example, with ",
    // 40%, about 12 s left", and the time is left out when it is not known.
    if (reading) {
        text += QStringLiteral(", %1%").arg(reading->percent);
        if (const QString left = timeLeftText(*reading); !left.isEmpty())
            text += QStringLiteral(", ") + left;
    }
    return text;
}

QString TALVENFolderSection::timeLeftText(const VNTScanEstimate::Reading& reading)
{
    if (!reading.secondsLeft)
        return QString();
    const double seconds = *reading.secondsLeft;
    if (seconds < 1.0)
        return QStringLiteral("less than a second left");
    // Adding 0.5 rounds to the nearest whole number: 12.6 gives 13. The change to minutes at 90 s
    // means the smallest value there is 90 / 60 + 0.5 = 2, so "about 1 min" does not occur.
    if (seconds < 90.0)
        return QStringLiteral("about %1 s left").arg(static_cast<qulonglong>(seconds + 0.5));
    return QStringLiteral("about %1 min left").arg(static_cast<qulonglong>(seconds / 60.0 + 0.5));
}

QString TALVENFolderSection::unreadableFoldersText(uint64_t count)
{
    if (count == 1)
        return QStringLiteral("1 folder could not be read.");
    return QStringLiteral("%1 folders could not be read.").arg(QLocale().toString(static_cast<qulonglong>(count)));
}

QString TALVENFolderSection::scanFailedText(const QString& reason)
{
    return QStringLiteral("The folder could not be scanned: %1.").arg(reason);
}

// Two hidden items and one small file read "2 hidden items, (size), and 1 small file, (size), not
// listed". A kind with a count of 0 is skipped, and with neither the text is empty, which makes
// showLeftOut hide the line.
QString TALVENFolderSection::leftOutText(const TALVENScanRows::LeftOut& leftOut, bool noFilesListed)
{
    QStringList parts;
    const QLocale locale;
    if (leftOut.hiddenItems > 0) {
        parts << QStringLiteral("%1 %2, %3")
                     .arg(locale.toString(static_cast<qulonglong>(leftOut.hiddenItems)),
                          leftOut.hiddenItems == 1 ? QStringLiteral("hidden item") : QStringLiteral("hidden items"),
                          buildString(VNTNumber::fromUnsigned(leftOut.hiddenBytes)));
    }
    if (leftOut.smallFiles > 0) {
        const QString one = noFilesListed ? QStringLiteral("file") : QStringLiteral("small file");
        const QString many = noFilesListed ? QStringLiteral("files") : QStringLiteral("small files");
        parts << QStringLiteral("%1 %2, %3")
                     .arg(locale.toString(static_cast<qulonglong>(leftOut.smallFiles)),
                          leftOut.smallFiles == 1 ? one : many,
                          buildString(VNTNumber::fromUnsigned(leftOut.smallFileBytes)));
    }
    if (parts.isEmpty())
        return QString();
    return parts.join(QStringLiteral(", and ")) + QStringLiteral(", not listed");
}

QString TALVENFolderSection::unreadableResultText()
{
    return QStringLiteral("The stored result of this scan could not be read.");
}

QString TALVENFolderSection::noThreadForScanText()
{
    return QStringLiteral("The scan could not be started: the system refused a new thread.");
}
