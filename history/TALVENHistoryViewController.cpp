// The history section's list, its orders, its cells and delete all.

#include "history/TALVENHistoryViewController.h"

#include "history/TALVENHistoryCellView.h"
#include "history/TALVENHistoryImporter.h"
#include "history/TALVENHistoryRequests.h"
#include "history/TALVENHistoryStore.h"
#include "platform/Alert.h"
#include "platform/AppPreferences.h"
#include "platform/DateFormatter.h"
#include "platform/OpenPanel.h"
#include "platform/Threads.h"
#include "scan/VNTNumber.h"
#include "scan/VNTSizeText.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QBoxLayout>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace {

// The nib name and the reuse identifier share one text but serve two ends: the first names the
// cell's layout, the second is what viewForTableColumn asks the table for when it looks for a cell
// to reuse.
const QString kCellNib = QStringLiteral("TALVENHistoryCell");
const QString kCellIdentifier = QStringLiteral("TALVENHistoryCell");

QString sizeText(uint64_t bytes)
{
    return QString::fromStdString(VNTSizeText(VNTNumber::fromUnsigned(bytes), kVNTLabelSizeMarkers));
}

} // namespace

TALVENHistoryViewController::TALVENHistoryViewController(TALVENHistoryStore& store, const AppPreferences* preferences,
                                                         TALVENHistoryRequests* requests, QObject* parent)
    : ViewController(QStringLiteral("TALVENHistoryViewController"), parent)
    , store_(store)
    , preferences_(preferences)
    , requests_(requests)
{
}

// Without preferences the section behaves as on a current system, so a caller may pass null.
bool TALVENHistoryViewController::oldSystem() const
{
    return preferences_ && preferences_->run10p7Mode();
}

TALVENHistoryViewController::~TALVENHistoryViewController() = default;

void TALVENHistoryViewController::awakeFromNib()
{
    if (!firstRunFlag_)
        return;
    // Cleared before the set-up rather than after it: loading a cell file with this owner calls
    // awakeFromNib again, and a call nested in the first list load must find the flag already
    // down.
    firstRunFlag_ = false;

    setSortByDate(true);
    if (tableView_) {
        // In the old mode no nib is registered; viewForTableColumn then loads the cell from the
        // nib itself when the table has none to hand out.
        if (!oldSystem())
            tableView_->registerNib(kCellNib, kCellIdentifier);
        tableView_->setDataSource(this);
        tableView_->setDelegate(this);
        // Two rows of one folder, chosen with Ctrl or Shift, are compared.
        tableView_->setAllowsMultipleSelection(true);
        // Result files dropped on the list are imported.
        tableView_->setAcceptDrops(true);
        tableView_->installEventFilter(this);
        // Drag and drop events of a scroll area arrive at its viewport, which Qt gives this object
        // name, so the filter has to sit there as well as on the table.
        if (QWidget* viewport = tableView_->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport")))
            viewport->installEventFilter(this);
    }
    if (oldSystem()) {
        for (TALVENButton* button : {refreshButton_, sortButton_, deleteButton_}) {
            if (button)
                button->set10p7Mode();
        }
    }
    if (QWidget* page = view()) {
        // The compare button is made in code and put first in the row. If the page has no layout
        // of this name, compareButton_ stays null and updateCompareButton does nothing.
        if (auto* buttons = page->findChild<QHBoxLayout*>(QStringLiteral("buttonLayout"))) {
            compareButton_ = new TALVENButton(page, TALVENButton::Origin::Code);
            compareButton_->setObjectName(QStringLiteral("compareButton"));
            compareButton_->setTitle(QStringLiteral("Compare with the previous scan"));
            compareButton_->setMinimumSize(220, 28);
            if (oldSystem())
                compareButton_->set10p7Mode();
            buttons->insertWidget(0, compareButton_, 0);
            connect(compareButton_, &QPushButton::clicked, this, &TALVENHistoryViewController::compareClicked);
        }
    }
    showNote();
    loadHistory();
    // Last, so that the list is already shown while the result files are read in the background.
    takeBackOrphanedResults();
}

// --- Comparing -----------------------------------------------------------------

TALVENHistoryViewController::ItemPointer TALVENHistoryViewController::previousScanOf(
    const TALVENHistoryItem& record, const std::vector<ItemPointer>& records)
{
    ItemPointer best;
    for (const ItemPointer& other : records) {
        // The date test is strict: a record of the very same date is not an earlier scan, and the
        // record is never compared with itself.
        if (other->scanKey() == record.scanKey() || !other->isSameFolder(record)
            || !(other->scanDate() < record.scanDate()))
            continue;
        if (!best || best->scanDate() < other->scanDate())
            best = other;
    }
    return best;
}

void TALVENHistoryViewController::tableViewSelectionDidChange(TableView* table)
{
    (void)table;
    // What the table does to the selection while it reloads is put right after.
    if (reloadingTable_)
        return;
    // Keys are kept rather than row numbers, because a sort, a removal or a new record moves the
    // rows. reloadTable finds the records again by these keys.
    selectedKeys_.clear();
    for (const ItemPointer& record : selectedRecords())
        selectedKeys_ << record->scanKey();
    // A note about the scans chosen before goes with them.
    if (!compareNote_.isEmpty()) {
        compareNote_.clear();
        showNote();
    }
    updateCompareButton();
}

std::vector<TALVENHistoryViewController::ItemPointer> TALVENHistoryViewController::selectedRecords() const
{
    std::vector<ItemPointer> records;
    if (!tableView_)
        return records;
    // The table may still hold rows of the list as it was before a removal, since its reload is
    // queued; row numbers beyond the shortened list are skipped.
    for (const int row : tableView_->selectedRowIndexes())
        if (row >= 0 && static_cast<std::size_t>(row) < historyArray_.size())
            records.push_back(historyArray_[static_cast<std::size_t>(row)]);
    return records;
}

QString TALVENHistoryViewController::twoFoldersText(const TALVENHistoryItem& first, const TALVENHistoryItem& second)
{
    return QStringLiteral("The two selected scans cannot be compared: they are of two folders, %1 and %2.")
        .arg(first.displayPath(), second.displayPath());
}

void TALVENHistoryViewController::reloadTable()
{
    if (!tableView_)
        return;
    // The table keeps row numbers; the rows of the records chosen before are
    // chosen again, wherever a sort or a removal has put them.
    const QStringList keys = selectedKeys_;
    // While the flag is up, tableViewSelectionDidChange returns at once. Without it, a selection
    // dropped by the reload would empty selectedKeys_, and the rows to choose again would be lost.
    reloadingTable_ = true;
    tableView_->reloadData();
    reloadingTable_ = false;
    std::vector<int> rows;
    for (std::size_t row = 0; row < historyArray_.size(); ++row)
        if (keys.contains(historyArray_[row]->scanKey()))
            rows.push_back(static_cast<int>(row));
    // The table tells the section of any change below, as of a click.
    if (rows == tableView_->selectedRowIndexes())
        return;
    if (rows.empty()) {
        tableView_->deselectAll();
        return;
    }
    // The first row replaces whatever is selected and the others are added to it. For rows 2 and
    // 5, row 2 is selected alone and then 5 joins it; each change reports back, so selectedKeys_
    // ends with both keys.
    tableView_->selectRowIndexes(rows.front());
    for (std::size_t i = 1; i < rows.size(); ++i)
        tableView_->selectRowIndexes(rows[i], true);
}

// Called after each change of the selection or of the list: removing an older scan can take away
// the only earlier one of the selected record, although the selection itself has not changed.
void TALVENHistoryViewController::updateCompareButton()
{
    if (!compareButton_)
        return;
    const std::vector<ItemPointer> records = selectedRecords();
    bool can = false;
    QString tip;
    if (records.size() == 2) {
        compareButton_->setTitle(QStringLiteral("Compare the two selected scans"));
        // Two folders are refused when pressed, with a note saying why.
        can = true;
    } else {
        compareButton_->setTitle(QStringLiteral("Compare with the previous scan"));
        // The order of the tests matters: front() may be used only once the size is known to be 1.
        // No selection and three or more rows both end with the button disabled and the tip set.
        can = records.size() == 1 && previousScanOf(*records.front(), historyArray_) != nullptr;
        if (!can)
            tip = QStringLiteral("Select a scan that has an earlier scan of the same folder, or two scans of one folder");
    }
    compareButton_->setEnabled(can);
    compareButton_->setToolTip(tip);
}

void TALVENHistoryViewController::compareClicked()
{
    const std::vector<ItemPointer> records = selectedRecords();
    ItemPointer older;
    ItemPointer newer;
    if (records.size() == 2) {
        if (!records[0]->isSameFolder(*records[1])) {
            compareNote_ = twoFoldersText(*records[0], *records[1]);
            showNote();
            return;
        }
        // The dates decide which scan is the older, not the rows. In a list sorted newest first,
        // row 0 of 5 March and row 1 of 3 March give false, so row 1 becomes the older. With equal
        // dates the upper row counts as the older.
        const bool firstIsOlder = !(records[1]->scanDate() < records[0]->scanDate());
        older = firstIsOlder ? records[0] : records[1];
        newer = firstIsOlder ? records[1] : records[0];
    } else if (records.size() == 1) {
        newer = records.front();
        older = previousScanOf(*newer, historyArray_);
    }
    // With one record selected, previousScanOf may have found nothing, and with none or more than
    // two both pointers are still null; no request is made then.
    if (!older || !newer)
        return;
    if (requests_)
        requests_->compareHistoryItems(older->scanKey(), newer->scanKey());
}

void TALVENHistoryViewController::takeBackOrphanedResults()
{
    // Reading the result files takes time: off the main thread. The records
    // come in through the store's report, the note after.
    TALVENHistoryStore* store = &store_;
    QPointer<TALVENHistoryViewController> self(this);
    // The store is captured as a plain pointer, because the work goes on even if the section is
    // closed meanwhile; the store must therefore outlive it. The section is tested only in the
    // main thread part, where its members are used.
    runInBackground([store, self] {
        const int taken = store->takeBackOrphanedResults();
        if (taken == 0)
            return;
        runOnMainThread([self, taken] {
            if (!self)
                return;
            self->takenBack_ += taken;
            self->showNote();
        });
    });
}

// Builds the whole line anew from its three sources, in a fixed order, so callers change a source
// such as takenBack_ or compareNote_ and then call this. note_ is set even without a label, since
// noteText() reads it, and an empty note hides the label.
void TALVENHistoryViewController::showNote()
{
    QStringList parts;
    const QString aside = store_.unreadableArchivePath();
    if (!aside.isEmpty())
        parts << unreadableHistoryText(aside);
    if (takenBack_ > 0)
        parts << takenBackText(takenBack_);
    if (!compareNote_.isEmpty())
        parts << compareNote_;
    note_ = parts.join(QLatin1Char(' '));
    if (noteLabel_) {
        noteLabel_->setText(note_);
        noteLabel_->setToolTip(note_);
        noteLabel_->setVisible(!note_.isEmpty());
    }
}

QString TALVENHistoryViewController::unreadableHistoryText(const QString& aside)
{
    return QStringLiteral("The scan history could not be read; it was kept as %1.").arg(aside);
}

QString TALVENHistoryViewController::takenBackText(int records)
{
    return records == 1 ? QStringLiteral("1 scan was taken back from its stored result.")
                        : QStringLiteral("%1 scans were taken back from their stored results.").arg(records);
}

QString TALVENHistoryViewController::storedSizeText(std::optional<uint64_t> bytes)
{
    // No value means that no size was found for the record, which differs from a stored size of 0
    // bytes: that is still shown as a size.
    return bytes ? sizeText(*bytes) + QStringLiteral(" stored") : QStringLiteral("result missing");
}

QString TALVENHistoryViewController::storedTotalText(std::size_t records, uint64_t bytes)
{
    if (records == 0)
        return QString();
    const QString count =
        records == 1 ? QStringLiteral("1 recorded scan") : QStringLiteral("%1 recorded scans").arg(records);
    return count + QStringLiteral(", ") + sizeText(bytes) + QStringLiteral(" stored");
}

// Asks the store for the size of each record, so it runs only when the whole list is loaded; a
// removal drops its one entry and adds up the sizes already known.
void TALVENHistoryViewController::measureStoredSizes()
{
    storedSizes_.clear();
    for (const ItemPointer& item : historyArray_)
        storedSizes_.insert(item->scanKey(), store_.storedSizeOfItem(*item));
    showStoredTotal();
}

void TALVENHistoryViewController::showStoredTotal()
{
    uint64_t total = 0;
    // A record without a stored size adds 0 to the total but still counts as a recorded scan in
    // the text.
    for (const ItemPointer& item : historyArray_)
        total += storedSizes_.value(item->scanKey()).value_or(0);
    if (storedTotalLabel_) {
        storedTotalLabel_->setText(storedTotalText(historyArray_.size(), total));
        storedTotalLabel_->setAccessibleName(storedTotalLabel_->text());
    }
}

// --- The list ------------------------------------------------------------------

void TALVENHistoryViewController::reloadHistory()
{
    // Queued also on the main thread, so that every change of the list runs
    // there in the order the reports came. The store reports from any
    // thread: runOnMainThread orders the hand-off where a thread checker
    // can see it.
    QPointer<TALVENHistoryViewController> self(this);
    runOnMainThread([self] {
        if (self)
            self->loadHistory();
    });
}

void TALVENHistoryViewController::reloadHistoryDelete(const QString& key)
{
    QPointer<TALVENHistoryViewController> self(this);
    // The key is captured by value, as the caller's string may be gone when the main thread gets
    // to the removal.
    runOnMainThread([self, key] {
        if (self)
            self->removeRow(key);
    });
}

void TALVENHistoryViewController::loadHistory()
{
    // The list is a sorted copy of the store's list of records; sorting it or erasing from it
    // leaves the store's own order and contents alone.
    historyArray_ = store_.allItems();
    TALVENHistoryItem::sortItems(historyArray_, QStringLiteral("scanDate"), false);
    measureStoredSizes();
    // A save may have found the history damaged meanwhile.
    showNote();
    // Every full reload returns to the order by date, even if the list was sorted by name before,
    // so the flag and the button's title must follow the sort above.
    setSortByDate(true);
    // The table is reloaded right below, so a reload still queued by a removal has nothing left to
    // do; flushTableReload sees the flag down and returns.
    tableReloadQueued_ = false;
    if (tableView_)
        reloadTable();
    updateCompareButton();
}

void TALVENHistoryViewController::removeRow(const QString& key)
{
    const auto match = std::find_if(historyArray_.begin(), historyArray_.end(),
                                    [&key](const ItemPointer& item) { return item->scanKey() == key; });
    // The record may be gone already: a full reload that ran before this removal took the store's
    // list without it. The rest then changes nothing that matters.
    if (match != historyArray_.end())
        historyArray_.erase(match);
    storedSizes_.remove(key);
    showStoredTotal();
    loadHistoryDelete();
}

void TALVENHistoryViewController::loadHistoryDelete()
{
    // One reload for a run of removals: a delete all reports them faster
    // than the table could fill its cells again after each one.
    if (tableReloadQueued_)
        return;
    tableReloadQueued_ = true;
    // If three removals run before this queued call, the first raises the flag, the other two
    // return above, and the table is reloaded once for all three. Until then it may show rows that
    // historyArray_ no longer has.
    QMetaObject::invokeMethod(this, [this] { flushTableReload(); }, Qt::QueuedConnection);
}

void TALVENHistoryViewController::flushTableReload()
{
    if (!tableReloadQueued_)
        return;
    tableReloadQueued_ = false;
    if (tableView_)
        reloadTable();
    updateCompareButton();
}

// --- The buttons ---------------------------------------------------------------

void TALVENHistoryViewController::sortClicked()
{
    setSortByDate(!sortByDateFlag_);
    sortTable();
}

void TALVENHistoryViewController::setSortByDate(bool byDate)
{
    sortByDateFlag_ = byDate;
    // The title names the order that the next press will give, not the one shown: a list sorted by
    // date offers "Sort by name".
    if (sortButton_)
        sortButton_->setTitle(byDate ? QStringLiteral("Sort by name") : QStringLiteral("Sort by date"));
}

void TALVENHistoryViewController::sortTable()
{
    if (sortByDateFlag_)
        TALVENHistoryItem::sortItems(historyArray_, QStringLiteral("scanDate"), false);
    else
        TALVENHistoryItem::sortItems(historyArray_, QStringLiteral("scanPath"), true);
    // Sorting reloads the table itself, which also covers the rows of removals still waiting for
    // their reload.
    tableReloadQueued_ = false;
    if (tableView_) {
        reloadTable();
        tableView_->scrollToTop();
    }
}

void TALVENHistoryViewController::deleteAllClicked()
{
    // A second press while the removals run is ignored; the flag goes down only in
    // finishDeleteAll.
    if (deletingAll_)
        return;
    deletingAll_ = true;
    if (deleteButton_)
        deleteButton_->setEnabled(false);
    // Every removal saves the whole list to disk: over a long history that
    // would hold the window for seconds. The removals are reported one by
    // one and their rows leave as the reports reach the main thread; the
    // end is queued behind the last of them.
    TALVENHistoryStore* store = &store_;
    QPointer<TALVENHistoryViewController> self(this);
    const bool started = runInBackground([store, self] {
        store->removeAllScans();
        runOnMainThread([self] {
            if (self)
                self->finishDeleteAll();
        });
    });
    if (!started) {
        // No thread to be had: the same work, here.
        store_.removeAllScans();
        // Queued rather than called directly: the removals above have queued their row changes on
        // this thread, and the end must come after them.
        QMetaObject::invokeMethod(this, [this] { finishDeleteAll(); }, Qt::QueuedConnection);
    }
}

void TALVENHistoryViewController::finishDeleteAll()
{
    // Shows the last removals now instead of waiting for the queued reload, so that the rows have
    // left the table before the flag goes down and deleteAllFinished is sent.
    flushTableReload();
    deletingAll_ = false;
    if (deleteButton_)
        deleteButton_->setEnabled(true);
    emit deleteAllFinished();
}

void TALVENHistoryViewController::scanClicked()
{
    if (requests_)
        requests_->scanClicked();
}

// --- The table -----------------------------------------------------------------

int TALVENHistoryViewController::numberOfRowsInTableView(TableView* table)
{
    (void)table;
    return static_cast<int>(historyArray_.size());
}

// One cell shows the whole record, so the column is ignored. The cell may be one used before for
// another row, which is why each text, the store and the key are set again on every call.
QWidget* TALVENHistoryViewController::viewForTableColumn(TableView* table, int column, int row)
{
    (void)column;
    // A row beyond the list can be asked for between a removal and its queued reload; it gets no
    // cell.
    if (!table || row < 0 || static_cast<std::size_t>(row) >= historyArray_.size())
        return nullptr;
    // Tries the table's cell first, then in the old mode the nib, and at last a cell built in
    // code, so a valid row always gets one. The cast also gives null for a view of another class.
    auto* cell = qobject_cast<TALVENHistoryCellView*>(table->makeViewWithIdentifier(kCellIdentifier, this));
    if (!cell) {
        if (oldSystem())
            cell = TALVENHistoryCellView::tableCellViewWithNibNamed(kCellNib, this);
        if (!cell)
            cell = new TALVENHistoryCellView();
        cell->setIdentifier(kCellIdentifier);
    }
    const TALVENHistoryItem& item = *historyArray_[static_cast<std::size_t>(row)];
    cell->setHistoryStore(&store_);
    cell->setHistoryRequests(requests_);
    if (QToolButton* image = cell->imageView()) {
        image->setToolTip(QStringLiteral("Load scan"));
        image->setAccessibleName(QStringLiteral("Load scan"));
    }
    cell->setPathText(item.displayPath());
    if (QLabel* total = cell->scanTotal()) {
        // Plain text, so that characters such as < in a text are shown as they are and not read as
        // markup.
        total->setTextFormat(Qt::PlainText);
        total->setText(item.scanTotal());
    }
    if (QLabel* date = cell->scanDate()) {
        date->setTextFormat(Qt::PlainText);
        // The notes are added to the scan's own date and can both appear: the date, then "changed
        // since the scan", then "refreshed" with its date. An invalid date means that it did not
        // happen.
        QString when = dateText(item.scanDate());
        if (item.scanChanged().isValid())
            when += QStringLiteral(", changed since the scan");
        if (item.scanRefreshed().isValid())
            when += QStringLiteral(", refreshed %1").arg(dateText(item.scanRefreshed()));
        date->setText(when);
    }
    if (QLabel* stored = cell->storedSize()) {
        stored->setTextFormat(Qt::PlainText);
        // A key without an entry gives an empty value here, which reads "result missing".
        stored->setText(storedSizeText(storedSizes_.value(item.scanKey())));
    }
    cell->setScanKey(item.scanKey());
    return cell;
}

QString TALVENHistoryViewController::dateText(const QDateTime& date)
{
    return DateFormatter::mediumDateShortTime(date);
}

// --- Imports -------------------------------------------------------------------

void TALVENHistoryViewController::importFromPanel()
{
    OpenPanel panel = OpenPanel::openPanel();
    panel.setCanChooseFiles(true);
    panel.setCanChooseDirectories(false);
    panel.setAllowsMultipleSelection(true);
    panel.setPrompt(QStringLiteral("Import"));
    panel.setMessage(QStringLiteral("Import an ncdu or gdu export, or a stored result"));
    QWidget* window = view() ? view()->window() : nullptr;
    QPointer<TALVENHistoryViewController> self(this);
    // The panel is captured by value because the sheet outlives this call, and the chosen files
    // are read from that copy when it closes.
    panel.beginSheetModalForWindow(window, [self, panel](bool ok) {
        if (!ok || !self)
            return;
        QStringList files;
        for (const QUrl& url : panel.URLs())
            if (url.isLocalFile())
                files << url.toLocalFile();
        self->importFiles(files);
    });
}

void TALVENHistoryViewController::importFiles(const QStringList& files)
{
    // The result files live beside the history file.
    const QString folder = QFileInfo(store_.itemArchivePath()).absolutePath();
    const QString host = TALVENHistoryImporter::localHostName();
    QPointer<TALVENHistoryViewController> self(this);
    // Each file gets its own background job and its own importDone, so one bad file does not stop
    // the others, and the records may arrive in another order than the files.
    for (const QString& file : files) {
        const bool started = runInBackground([self, file, folder, host] {
            TALVENHistoryImporter::Result result = TALVENHistoryImporter::importFile(file, folder, host);
            runOnMainThread([self, result = std::move(result)] {
                if (self)
                    self->importDone(result.record, result.error);
            });
        });
        // The job never ran, so its end is reported from here; importFinished still follows for
        // this file.
        if (!started)
            importDone(nullptr, QStringLiteral("%1 cannot be imported: the system refused a new thread.").arg(file));
    }
}

// Runs on the main thread once per file, with a record or with the reason why there is none. A
// failure to save the record sets the error too, and the list is loaded again in either case,
// since the store already has the record.
void TALVENHistoryViewController::importDone(const ItemPointer& record, QString error)
{
    if (record) {
        store_.addItem(record);
        if (const TALVENHistoryStore::SaveResult saved = store_.saveChanges(); !saved)
            error = QStringLiteral("The imported record could not be saved: %1").arg(saved.error());
        loadHistory();
    }
    if (!error.isEmpty()) {
        Alert alert;
        alert.setAlertStyle(Alert::Warning);
        alert.setMessageText(QStringLiteral("The file could not be imported."));
        alert.setInformativeText(error);
        alert.beginSheetModalForWindow(view() ? view()->window() : nullptr, [](int) {});
    }
    // The alert does not block, so the signal goes out while it is still open. An empty error
    // means success.
    emit importFinished(error);
}

bool TALVENHistoryViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Keeps only existing local files: folders and addresses of other kinds drop out. A drop of
    // two files and a folder imports the two files.
    const auto localFiles = [](const QMimeData* data) {
        QStringList files;
        if (data && data->hasUrls())
            for (const QUrl& url : data->urls())
                if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
                    files << url.toLocalFile();
        return files;
    };
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // Qt's drag enter and drag move events both derive from QDropEvent, so one cast serves
        // both. Moves are accepted as well as the entry, under the same test that the drop
        // applies.
        auto* drag = static_cast<QDropEvent*>(event);
        if (!localFiles(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
    } else if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = localFiles(drop->mimeData());
        if (!files.isEmpty()) {
            drop->acceptProposedAction();
            importFiles(files);
            return true;
        }
    }
    // Drags without a usable file, and events of other kinds, take their usual way.
    return ViewController::eventFilter(watched, event);
}
