// The trash actions of a folder section: choosing, confirming, moving on a
// background thread, the tree without what went, and undo.
#include "folders/TALVENFolderTrash.h"

#include "folders/TALVENFolderRefresher.h"
#include "folders/TALVENFolderSection.h"
#include "platform/Alert.h"
#include "platform/Threads.h"
#include "scan/VNTTreeEdit.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>

#include <algorithm>
#include <atomic>
#include <unordered_set>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

// Source of the stamps that tell one undoable move from the next. It is raised before use, so the
// first stamp is 1 and 0 stays free for undoStamp() to mean that nothing can be undone. Atomic
// because the background step in run() raises it.
std::atomic<uint64_t> moveCount{0};

QString quotedName(const std::string& name)
{
    return QStringLiteral("\u201C%1\u201D").arg(TALVENViewController::displayText(name));
}

QString sizeText(uint64_t bytes)
{
    return TALVENViewController::buildString(VNTNumber::fromUnsigned(bytes));
}

QString countText(std::size_t count)
{
    return QLocale().toString(static_cast<qulonglong>(count));
}

// Free bytes of the file system holding `path`'s folder; none when unknown.
std::optional<uint64_t> freeBytesAt(const std::string& path)
{
    // The folder is asked, not the entry, because the entry itself may be gone at the second
    // measurement. "/a/b" gives "/a", and "/a" gives "/" instead of an empty string. The path must
    // contain a slash, which choose() guarantees.
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) != 0)
        return std::nullopt;
    // f_bavail counts blocks of f_frsize bytes open to ordinary users. The cast comes first so
    // that the product is formed in 64 bits.
    return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
}

} // namespace

// What the last move put in the trash, to put back: the tree it was taken
// from holds the nodes, so they can come back with their whole subtrees.
struct TALVENFolderTrash::Undo {
    // One entry that reached the trash. The parent is kept as names, not as a pointer, because by
    // the time of the undo the tree on screen is another one with its own nodes.
    struct Entry {
        Trash::TrashedEntry trashed;
        std::vector<std::string> parentNames;
        // Position among the parent's children in the old tree. With children A, B, C, moving B
        // and C records 1 and 2, whatever order they were moved in.
        std::size_t index = 0;
        const VNTFileItem* node = nullptr;
        std::string name;
    };
    // Owns the nodes that the entries point to with plain pointers; it must live as long as they
    // do.
    std::shared_ptr<VNTFileContainer> oldRoot;
    std::vector<Entry> entries;
    uint64_t stamp = 0;
};

// What a background step came to, for the main thread.
struct TALVENFolderTrash::Report {
    enum class Kind { Move, Delete, Undo } kind = Kind::Move;
    // The tree the edit started from. For an undo it is the tree on screen at that moment, and may
    // be null.
    std::shared_ptr<VNTFileContainer> oldRoot;
    std::shared_ptr<VNTFileContainer> newRoot; // null when nothing left the tree
    std::shared_ptr<Undo> undo;                // the moves that can be undone
    std::vector<Chosen> noTrash;               // to offer for permanent deletion
    QString noTrashReason;
    QStringList problems;
    // Counts only entries that the trash reported as done; for a move or deletion they must also
    // have been found in the tree. doneBytes adds up their scanned sizes, not sizes read from the
    // disk now.
    std::size_t done = 0;
    uint64_t doneBytes = 0;
    // Empty when nothing was measured, which differs from 0: that means measured, but no space
    // gained.
    std::optional<uint64_t> freedBytes;
};

// The section is also the QObject parent, so it deletes this object, and the reference to it needs
// no ownership of its own.
TALVENFolderTrash::TALVENFolderTrash(TALVENFolderSection& section, TALVENTrashServices trash)
    : QObject(&section)
    , section_(section)
    , trash_(std::move(trash.trash))
    , scanRunningOver_(std::move(trash.scanRunningOver))
{
    TableView* table = section_.tableView_;
    moveAction_ = new QAction(QStringLiteral("Move to Trash"), this);
    // Shown in the menu; the key itself is taken in eventFilter().
    moveAction_->setShortcut(QKeySequence::Delete);
    // Limits the shortcut to a focused widget that carries the action, so Delete pressed elsewhere
    // in the window does not start a move.
    moveAction_->setShortcutContext(Qt::WidgetShortcut);
    moveAction_->setShortcutVisibleInContextMenu(true);
    connect(moveAction_, &QAction::triggered, this, &TALVENFolderTrash::moveSelectedToTrash);
    if (table) {
        table->setAllowsMultipleSelection(true);
        // The Delete key reaches the table as a key press, whether or not
        // the window is active enough for shortcuts.
        table->installEventFilter(this);
        table->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(table, &QWidget::customContextMenuRequested, this, &TALVENFolderTrash::showContextMenu);
    }
}

TALVENFolderTrash::~TALVENFolderTrash() = default;

// Filters the table, the map and the adopted cells. Returning true swallows the event; returning
// false lets the widget go on and open its own menu, which is why selection and enabled state are
// set here first.
bool TALVENFolderTrash::eventFilter(QObject* watched, QEvent* event)
{
    TableView* table = section_.tableView_;
    if (!table)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress && (watched == table || (map_ && watched == map_))) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must match exactly: Shift+Delete, for one, passes on to the widget
        // untouched.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            moveSelectedToTrash();
            // Swallowed even when the move is refused, so the widget does not handle the same key
            // press as well.
            return true;
        }
    }
    if (event->type() != QEvent::ContextMenu)
        return QObject::eventFilter(watched, event);
    // Maps and cells build their menu from their actions after this filter returns, so this is the
    // last chance to grey out the move while another step is running.
    moveAction_->setEnabled(!busy_);
    // A mouse request on the table is let through, and its custom menu policy turns it into a call
    // of showContextMenu(). Only the keyboard request is answered here.
    if (watched == table) {
        // The Menu key: the selected row's menu, under that row.
        if (static_cast<QContextMenuEvent*>(event)->reason() != QContextMenuEvent::Keyboard)
            return false;
        const int row = table->selectedRow();
        QWidget* cell = row >= 0 ? table->viewAtRow(row) : nullptr;
        if (cell) {
            QMenu menu(table);
            menu.setObjectName(QStringLiteral("folderRowMenu"));
            menu.addActions(cell->actions());
            menu.exec(table->viewport()->mapToGlobal(table->rectOfRow(row).center()));
        }
        // Swallowed with no row selected too, so the Menu key then opens nothing.
        return true;
    }
    // A right click on a cell: its row is chosen, unless it already is.
    if (auto* cell = qobject_cast<QWidget*>(watched)) {
        const int row = table->rowForView(cell);
        // With rows 2, 3 and 4 selected, a right click on 3 leaves all three chosen, while one on
        // 7 asks the table for row 7. The move acts on the selection, not on the clicked cell.
        if (row >= 0 && !table->isRowSelected(row))
            table->selectRowIndexes(row);
    }
    return false;
}

// Gives the map the same action object as the cells, so enabling or disabling it once holds for
// every menu. Calling this again with the same map does nothing.
void TALVENFolderTrash::adoptMap(QWidget* map)
{
    if (!map || map_ == map)
        return;
    map_ = map;
    map->addAction(moveAction_);
    map->setContextMenuPolicy(Qt::ActionsContextMenu);
    map->installEventFilter(this);
}

// May be called again for a cell that is reused: the check for the action keeps separators from
// piling up and the filter from being installed anew. The separator belongs to the cell, the move
// action to this object.
void TALVENFolderTrash::adoptCell(QWidget* cell)
{
    if (!cell || cell->actions().contains(moveAction_))
        return;
    auto* separator = new QAction(cell);
    separator->setSeparator(true);
    cell->addAction(separator);
    cell->addAction(moveAction_);
    cell->setContextMenuPolicy(Qt::ActionsContextMenu);
    cell->installEventFilter(this);
}

// Changes with each move that can be undone, so equal values other than 0 mean the same move; 0
// means there is none.
uint64_t TALVENFolderTrash::undoStamp() const
{
    return undo_ ? undo_->stamp : 0;
}

QWidget* TALVENFolderTrash::window() const
{
    return section_.tableView_ ? section_.tableView_->window() : nullptr;
}

// Climbs from the level shown to the top of its tree. The result points to the root but shares
// ownership with drillResults_, so it keeps alive exactly what that pointer keeps alive, also
// while a background step reads it.
std::shared_ptr<VNTFileContainer> TALVENFolderTrash::rootOnScreen() const
{
    const std::shared_ptr<VNTFileContainer>& level = section_.drillResults_;
    if (!level)
        return nullptr;
    VNTFileContainer* root = level.get();
    while (root->parentContainer())
        root = root->parentContainer();
    return std::shared_ptr<VNTFileContainer>(level, root);
}

// Answers mouse requests on the table itself. A click below the last row finds no row and leaves
// the selection alone, so the menu still opens for rows chosen earlier.
void TALVENFolderTrash::showContextMenu(const QPoint& position)
{
    TableView* table = section_.tableView_;
    if (!table)
        return;
    // A right click on a row outside the selection chooses that row.
    const int row = table->rowAtPoint(position);
    if (row >= 0 && !table->isRowSelected(row))
        table->selectRowIndexes(row);
    if (table->selectedRowIndexes().empty())
        return;
    QMenu menu(table);
    menu.setObjectName(QStringLiteral("folderRowMenu"));
    menu.addAction(moveAction_);
    // exec() below runs its own event loop until the menu closes, so the state has to be set
    // before it.
    moveAction_->setEnabled(!busy_);
    if (TALVENFolderRefresher* refresher = section_.refresher())
        refresher->addToMenu(menu, row);
    // Taken now, with the menu open: what a later confirmation acts on.
    menu.exec(table->viewport()->mapToGlobal(position));
    moveAction_->setEnabled(true);
}

// Turns the selected rows into entries with path, tree names, size and identity. It is all or
// nothing: one row that no longer matches the disk, or lies under a running scan, refuses the
// whole selection. `refusal` is filled only when there is something to tell; an empty selection or
// a level still being built returns none silently.
std::optional<std::vector<TALVENFolderTrash::Chosen>> TALVENFolderTrash::choose(QString* refusal) const
{
    TableView* table = section_.tableView_;
    const std::shared_ptr<VNTFileContainer> root = rootOnScreen();
    if (!table || !root || section_.isBuildingLevel())
        return std::nullopt;
    // Without a drill-down path the level is the root, whose name then serves as the path. It must
    // be absolute, or the entries could not be located on disk.
    const std::string levelPath = section_.drillDownPath_.value_or(std::string(root->itemName()));
    const auto levelNames = VNTTreeEdit::namesBelow(root->itemName(), levelPath);
    if (!levelNames || levelPath.empty() || levelPath.front() != '/')
        return std::nullopt;
    std::vector<Chosen> chosen;
    for (const int row : table->selectedRowIndexes()) {
        // A selected row may lie outside the current array; it is skipped instead of read out of
        // bounds.
        if (row < 0 || static_cast<std::size_t>(row) >= section_.scanArray_.size())
            continue;
        const TALVENFolderObject& object = *section_.scanArray_[static_cast<std::size_t>(row)];
        Chosen entry;
        entry.name = object.folderName();
        // Level "/home/a" and name "b" give "/home/a/b"; level "/" gives "/b", not "//b". `names`
        // describes the same place as steps down from the root, for VNTTreeEdit::find().
        entry.path = (levelPath == "/" ? std::string() : levelPath) + "/" + entry.name;
        entry.names = *levelNames;
        entry.names.push_back(entry.name);
        entry.isFolder = object.folderIsDirectory();
        entry.size = object.folderSizeAsNumber().unsignedLongLongValue();
        const VNTFileItem* node = VNTTreeEdit::find(*root, entry.names);
        const auto identity = Trash::identify(entry.path);
        // What is there now must still be what the scan found: a folder for
        // a folder row, anything else for a file row.
        const bool isFolderNow = identity && identity->type == static_cast<uint32_t>(S_IFDIR);
        if (!node || !identity || isFolderNow != entry.isFolder) {
            *refusal = QStringLiteral("%1 is no longer what the scan found at %2. Scan again to see what is there now.")
                           .arg(quotedName(entry.name), TALVENViewController::displayText(entry.path));
            return std::nullopt;
        }
        if (scanRunningOver_ && scanRunningOver_(entry.path)) {
            *refusal = scanRunningText();
            return std::nullopt;
        }
        // Carried through the confirmation to the trash call, so that an entry replaced at the
        // same path in the meantime can be told from the one chosen.
        entry.identity = *identity;
        chosen.push_back(std::move(entry));
    }
    if (chosen.empty())
        return std::nullopt;
    return chosen;
}

void TALVENFolderTrash::moveSelectedToTrash()
{
    // This flag, not the action's enabled state, holds back a second move: the Delete key arrives
    // here without going through the action.
    if (busy_)
        return;
    if (section_.isScanRunningNow()) {
        tell(QStringLiteral("Nothing was moved to the Trash."), scanRunningText());
        return;
    }
    if (!trash_) {
        tell(QStringLiteral("Nothing was moved to the Trash."), QStringLiteral("There is no trash here."));
        return;
    }
    QString refusal;
    auto chosen = choose(&refusal);
    if (!chosen) {
        // No text means that there was nothing to choose, which needs no message.
        if (!refusal.isEmpty())
            tell(QStringLiteral("Nothing was moved to the Trash."), refusal);
        return;
    }
    confirm(std::move(*chosen));
}

QString TALVENFolderTrash::confirmationTitle(const std::vector<Chosen>& chosen)
{
    if (chosen.size() == 1)
        return QStringLiteral("Move %1 to the Trash?").arg(quotedName(chosen.front().name));
    return QStringLiteral("Move %1 items to the Trash?").arg(countText(chosen.size()));
}

QString TALVENFolderTrash::confirmationDetail(const std::vector<Chosen>& chosen, bool diskUsage)
{
    uint64_t total = 0;
    for (const Chosen& entry : chosen)
        total += entry.size;
    const QString measure = diskUsage ? QStringLiteral(" on disk") : QString();
    if (chosen.size() == 1) {
        const Chosen& entry = chosen.front();
        // The four values go into one arg() call, which replaces them in a single pass. In chained
        // calls a file name containing "%2" would itself be filled in.
        return QStringLiteral("%1\n%2 %3%4.")
            .arg(TALVENViewController::displayText(entry.path),
                 entry.isFolder ? QStringLiteral("The folder takes") : QStringLiteral("The file takes"),
                 sizeText(total), measure);
    }
    return QStringLiteral("Together they take %1%2.").arg(sizeText(total), measure);
}

QString TALVENFolderTrash::scanRunningText()
{
    return QStringLiteral("A scan is running over this folder; try again once it has ended.");
}

// The entries travel inside the callback, so changing the selection while the sheet is open does
// not change what is moved.
void TALVENFolderTrash::confirm(std::vector<Chosen> chosen)
{
    const auto root = rootOnScreen();
    Alert alert;
    alert.setMessageText(confirmationTitle(chosen));
    alert.setInformativeText(
        confirmationDetail(chosen, root && root->sizeMeasure() == VNTSizeMeasure::DiskUsage));
    alert.addButtonWithTitle(QStringLiteral("Move to Trash"));
    alert.addButtonWithTitle(QStringLiteral("Cancel"));
    // Cancel is the default, so confirming takes a deliberate choice.
    alert.setDefaultButtonReturn(Alert::SecondButtonReturn);
    // The sheet may outlive this object; the guarded pointer then turns the answer into nothing.
    QPointer<TALVENFolderTrash> self(this);
    alert.beginSheetModalForWindow(window(), [self, chosen = std::move(chosen)](int answer) mutable {
        if (self && answer == Alert::FirstButtonReturn)
            self->run(std::move(chosen), false);
    });
}

// Asks twice before anything is deleted, and cancelling either sheet ends it. The entries keep the
// identities taken in choose(), so the deletion is checked against what was first selected.
void TALVENFolderTrash::offerPermanentDeletion(std::vector<Chosen> chosen, const QString& reason)
{
    Alert alert;
    alert.setMessageText(chosen.size() == 1
                             ? QStringLiteral("%1 cannot be moved to the Trash.").arg(quotedName(chosen.front().name))
                             : QStringLiteral("%1 items cannot be moved to the Trash.").arg(countText(chosen.size())));
    alert.setInformativeText(reason);
    alert.addButtonWithTitle(QStringLiteral("Delete Permanently\u2026"));
    alert.addButtonWithTitle(QStringLiteral("Cancel"));
    alert.setDefaultButtonReturn(Alert::SecondButtonReturn);
    QPointer<TALVENFolderTrash> self(this);
    alert.beginSheetModalForWindow(window(), [self, chosen = std::move(chosen)](int answer) mutable {
        if (!self || answer != Alert::FirstButtonReturn)
            return;
        Alert sure;
        sure.setAlertStyle(Alert::Critical);
        sure.setMessageText(chosen.size() == 1
                                ? QStringLiteral("Delete %1 permanently?").arg(quotedName(chosen.front().name))
                                : QStringLiteral("Delete %1 items permanently?").arg(countText(chosen.size())));
        sure.setInformativeText(QStringLiteral("This cannot be undone."));
        sure.addButtonWithTitle(QStringLiteral("Delete"));
        sure.addButtonWithTitle(QStringLiteral("Cancel"));
        sure.setDefaultButtonReturn(Alert::SecondButtonReturn);
        sure.beginSheetModalForWindow(self->window(), [self, chosen = std::move(chosen)](int again) mutable {
            if (self && again == Alert::FirstButtonReturn)
                self->run(std::move(chosen), true);
        });
    });
}

// Does the work for both a move and a deletion. The disk calls and the tree copy run on a
// background thread, and finish() takes the report on the main thread. `chosen` must not be empty,
// since its first entry is used to measure free space.
void TALVENFolderTrash::run(std::vector<Chosen> chosen, bool permanently)
{
    // Asked again although choose() already did: a scan may have started while the sheet was open.
    const bool scanned = std::any_of(chosen.begin(), chosen.end(), [this](const Chosen& entry) {
        return scanRunningOver_ && scanRunningOver_(entry.path);
    });
    if (section_.isScanRunningNow() || scanned) {
        tell(QStringLiteral("Nothing was moved to the Trash."), scanRunningText());
        return;
    }
    const std::shared_ptr<VNTFileContainer> root = rootOnScreen();
    if (!root)
        return;
    busy_ = true;
    moveAction_->setEnabled(false);
    // Own references for the thread: the trash and the tree stay alive even if the section goes
    // away meanwhile. `self` is tested and used only back on the main thread.
    std::shared_ptr<const Trash> trash = trash_;
    QPointer<TALVENFolderTrash> self(this);
    const bool started = runInBackground([self, trash, root, chosen = std::move(chosen), permanently] {
        auto report = std::make_shared<Report>();
        report->kind = permanently ? Report::Kind::Delete : Report::Kind::Move;
        report->oldRoot = root;
        auto undo = std::make_shared<Undo>();
        undo->oldRoot = root;
        // Nodes of the old tree to leave out of the copy.
        std::unordered_set<const VNTFileItem*> gone;
        // Free space is only measured for a deletion: a move frees nothing until the trash is emptied.
        uint64_t freeBefore = 0;
        // All entries come from one level and so from one folder, which is why the first path can
        // stand for the rest.
        const bool measured = permanently && freeBytesAt(chosen.front().path).has_value();
        if (measured)
            freeBefore = freeBytesAt(chosen.front().path).value_or(0);
        for (const Chosen& entry : chosen) {
            const Trash::Outcome outcome = permanently ? trash->deletePermanently(entry.path, entry.identity)
                                                       : trash->moveToTrash(entry.path, entry.identity);
            // `break` goes on to the check of the disk below; `continue` leaves the entry in the
            // tree and takes the next one.
            switch (outcome.status) {
            case Trash::Status::Done:
                break;
            case Trash::Status::NoTrash:
                report->noTrash.push_back(entry);
                // With several such entries the last reason stands for all of them in the offer.
                report->noTrashReason = QString::fromStdString(outcome.reason);
                continue;
            case Trash::Status::Changed:
                report->problems << QStringLiteral("%1 was not moved: another entry is at its place since it was chosen.")
                                        .arg(quotedName(entry.name));
                continue;
            // The entry still goes out of the tree if nothing is at its path, but it is not
            // counted as done and cannot be undone.
            case Trash::Status::Gone:
                report->problems << QStringLiteral("%1 was not found any more.").arg(quotedName(entry.name));
                break;
            default:
                report->problems << QStringLiteral("%1 could not be %2: %3")
                                        .arg(quotedName(entry.name),
                                             permanently ? QStringLiteral("deleted") : QStringLiteral("moved"),
                                             QString::fromStdString(outcome.reason));
                break;
            }
            // The tree follows the disk: out only once nothing is at the path.
            if (Trash::identify(entry.path))
                continue;
            std::vector<std::string> parentNames(entry.names.begin(), entry.names.end() - 1);
            const VNTFileItem* node = VNTTreeEdit::find(*root, entry.names);
            const VNTFileItem* parent = VNTTreeEdit::find(*root, parentNames);
            if (!node || !parent || !parent->asContainer())
                continue;
            gone.insert(node);
            // An entry that vanished on its own, or whose step failed yet left the path empty,
            // gets this far too; it leaves the tree without being counted.
            if (outcome.status == Trash::Status::Done) {
                ++report->done;
                report->doneBytes += entry.size;
                // A permanent deletion records nothing to put back.
                if (!permanently)
                    undo->entries.push_back({outcome.entry, parentNames,
                                             VNTTreeEdit::indexOf(*parent->asContainer(), node).value_or(0), node,
                                             entry.name});
            }
        }
        if (measured) {
            // If the second measurement fails, the first value stands in and the gain comes out as
            // 0.
            const uint64_t freeAfter = freeBytesAt(chosen.front().path).value_or(freeBefore);
            // Other programs may write meanwhile. With 5 GB free before and 4 GB after, the
            // unsigned difference would wrap to a huge number, so it is set to 0.
            report->freedBytes = freeAfter > freeBefore ? freeAfter - freeBefore : 0;
        }
        // A new tree is built instead of changing the old one, which the main thread may still be
        // showing and which the undo needs whole.
        if (!gone.empty())
            report->newRoot = VNTTreeEdit::copy(*root, gone);
        if (!undo->entries.empty()) {
            undo->stamp = ++moveCount;
            report->undo = std::move(undo);
        }
        runOnMainThread([self, report] {
            if (self)
                self->finish(*report);
        });
    });
    // The background step will not run, so finish() will not either; the lock must be released
    // here.
    if (!started) {
        busy_ = false;
        moveAction_->setEnabled(true);
        tell(QStringLiteral("Nothing was moved to the Trash."),
             QStringLiteral("The system refused a new thread for the move."));
    }
}

// Undoes the last move only. Entries go back on disk first, and those that succeed are then
// inserted into a copy of the tree on screen. With no tree on screen the files are still put back.
void TALVENFolderTrash::undoMoveToTrash()
{
    if (busy_ || !undo_ || !trash_)
        return;
    if (section_.isScanRunningNow()) {
        tell(QStringLiteral("Nothing was put back."), scanRunningText());
        return;
    }
    const std::shared_ptr<VNTFileContainer> current = rootOnScreen();
    // Taken out before the work starts, so the same move cannot be undone twice. Entries that fail
    // are reported and not kept for another try.
    std::shared_ptr<Undo> undo = std::move(undo_);
    undo_.reset();
    busy_ = true;
    std::shared_ptr<const Trash> trash = trash_;
    QPointer<TALVENFolderTrash> self(this);
    const bool started = runInBackground([self, trash, current, undo] {
        auto report = std::make_shared<Report>();
        report->kind = Report::Kind::Undo;
        report->oldRoot = current;
        std::vector<VNTTreeEdit::Insertion> back;
        for (const Undo::Entry& entry : undo->entries) {
            const Trash::Outcome outcome = trash->putBack(entry.trashed);
            if (outcome.status == Trash::Status::PlaceTaken) {
                report->problems << QStringLiteral("%1 was not put back: another entry is at its place.")
                                        .arg(quotedName(entry.name));
                continue;
            }
            if (outcome.status == Trash::Status::NotInTrash) {
                report->problems << QStringLiteral("%1 was not put back: it is no longer in the Trash.")
                                        .arg(quotedName(entry.name));
                continue;
            }
            if (outcome.status != Trash::Status::Done) {
                report->problems << QStringLiteral("%1 was not put back: %2")
                                        .arg(quotedName(entry.name), QString::fromStdString(outcome.reason));
                continue;
            }
            ++report->done;
            // The names are looked up in the tree on screen now. If a later tree no longer has
            // that parent, the entry is back on disk but is not added to the tree.
            const VNTFileItem* parent = current ? VNTTreeEdit::find(*current, entry.parentNames) : nullptr;
            if (parent && parent->asContainer())
                back.push_back({parent->asContainer(), entry.index, entry.node});
        }
        // Nothing is left out this time; the copy only gains the returned nodes at their recorded
        // positions.
        if (current && !back.empty())
            report->newRoot = VNTTreeEdit::copy(*current, {}, back);
        // The old tree holds the nodes put back until the copy is made.
        runOnMainThread([self, report, undo] {
            if (self)
                self->finish(*report);
        });
    });
    if (!started) {
        busy_ = false;
        // Nothing was touched, so the undo stays on offer. The thread function was given a copy of
        // the pointer, which leaves this one valid.
        undo_ = std::move(undo);
    }
}

// Runs on the main thread after every background step: releases the lock, stores the undo, builds
// the note and shows the new tree. With nothing done, the note holds just the problems.
void TALVENFolderTrash::finish(const Report& report)
{
    busy_ = false;
    moveAction_->setEnabled(true);
    // Replaced only by a move that can be undone; a permanent deletion, or a move in which nothing
    // succeeded, leaves an earlier undo in place.
    if (report.undo)
        undo_ = report.undo;
    QStringList lines;
    if (report.done > 0) {
        switch (report.kind) {
        case Report::Kind::Move:
            lines << (report.done == 1 ? QStringLiteral("1 item moved to the Trash (%1).").arg(sizeText(report.doneBytes))
                                       : QStringLiteral("%1 items moved to the Trash (%2).")
                                             .arg(countText(report.done), sizeText(report.doneBytes)));
            break;
        case Report::Kind::Delete:
            lines << (report.done == 1 ? QStringLiteral("1 item deleted (%1).").arg(sizeText(report.doneBytes))
                                       : QStringLiteral("%1 items deleted (%2).")
                                             .arg(countText(report.done), sizeText(report.doneBytes)));
            // Deleting 10 MB with 4 MB gained adds this line. It is left out for trees measured
            // otherwise, since only sizes on disk can be compared with free space.
            if (report.freedBytes && *report.freedBytes < report.doneBytes &&
                report.oldRoot->sizeMeasure() == VNTSizeMeasure::DiskUsage)
                lines << QStringLiteral("Only %1 came free: some of it is still open in a program or has other links.")
                             .arg(sizeText(*report.freedBytes));
            break;
        case Report::Kind::Undo:
            lines << (report.done == 1 ? QStringLiteral("1 item put back.")
                                       : QStringLiteral("%1 items put back.").arg(countText(report.done)));
            break;
        }
    }
    lines << report.problems;
    const QString note = lines.join(QLatin1Char(' '));
    // Holds the note by value and the object by guarded pointer, because installEditedTree() may
    // call it after this method has returned.
    auto done = [self = QPointer<TALVENFolderTrash>(this), note] {
        if (!self)
            return;
        self->section_.showNote(note);
        emit self->finished();
    };
    // `done` is called here when there is no new tree or it was not installed, so the note is
    // shown and finished() emitted in these cases too.
    if (report.newRoot && section_.installEditedTree(report.oldRoot, report.newRoot, done)) {
        // shown by `done` once the rows are in
    } else {
        done();
    }
    // Comes after the outcome of the other entries, so a mixed selection has the rest moved first
    // and then asks about these.
    if (!report.noTrash.empty()) {
        offerPermanentDeletion(report.noTrash, QStringLiteral("No trash on its disk can take it (%1). "
                                                              "You can delete it permanently instead.")
                                                   .arg(report.noTrashReason));
    }
}

// A message with nothing to decide, hence the empty callback.
void TALVENFolderTrash::tell(const QString& title, const QString& detail)
{
    Alert alert;
    alert.setAlertStyle(Alert::Informational);
    alert.setMessageText(title);
    alert.setInformativeText(detail);
    alert.addButtonWithTitle(QStringLiteral("OK"));
    alert.beginSheetModalForWindow(window(), [](int) {});
}
