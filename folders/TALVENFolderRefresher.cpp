// Starting a refresh, and installing or dropping its tree on the main thread.
#include "folders/TALVENFolderRefresher.h"

#include "folders/TALVENFolderSection.h"
#include "folders/TALVENSearchController.h"
#include "platform/TableView.h"
#include "platform/Threads.h"
#include "scan/VNTFolderRefresh.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QShortcut>

// Runs one refresh at a time of the level on screen or of a folder in it, started by F5, Ctrl+R or
// the row menu. Each request ends in refreshBelowLevel, which turns the target into names below
// the scan's root and reads it on a background thread. The result returns to the main thread,
// where the section is offered the new tree. running_ is set from the start until that return, and
// it blocks further requests meanwhile.
TALVENFolderRefresher::TALVENFolderRefresher(TALVENFolderSection& section, QWidget* view)
    : QObject(&section), section_(section)
{
    if (view) {
        for (const QKeySequence& keys : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
            auto* shortcut = new QShortcut(keys, view);
            // Anywhere in the window while this section is the one shown.
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this, &TALVENFolderRefresher::refreshLevel);
        }
    }
    if (TableView* table = section_.table())
        table->installEventFilter(this);
}

void TALVENFolderRefresher::addToMenu(QMenu& menu, int row)
{
    if (row < 0)
        return;
    QAction* refresh = menu.addAction(QStringLiteral("Refresh"));
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    refresh->setShortcutVisibleInContextMenu(true);
    // Set once, as the menu is built; refreshBelowLevel tests the same conditions again when the
    // entry is chosen.
    refresh->setEnabled(!running_ && !section_.isScanRunningNow());
    connect(refresh, &QAction::triggered, this, [this, row] { refreshRow(row); });
}

// A file's row, or an index the table no longer has, refreshes the whole level instead.
void TALVENFolderRefresher::refreshRow(int row)
{
    const TALVENFolderRows& rows = section_.scanArray();
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size() || !rows[std::size_t(row)]->folderIsDirectory()) {
        refreshLevel();
        return;
    }
    refreshBelowLevel(rows[std::size_t(row)]->folderName());
}

TALVENFolderRefresher::~TALVENFolderRefresher()
{
    // The background task holds its own reference to the running refresh, so this only asks it to
    // stop; its result is dropped because the QPointer is null by then.
    cancel();
}

QString TALVENFolderRefresher::refreshingText(const QString& folder)
{
    return QStringLiteral("Refreshing %1…").arg(folder);
}

QString TALVENFolderRefresher::failedText(const QString& folder, const QString& reason)
{
    return QStringLiteral("%1 could not be refreshed: %2").arg(folder, reason);
}

bool TALVENFolderRefresher::eventFilter(QObject* watched, QEvent* event)
{
    // Escape is consumed only while a refresh runs; otherwise the table gets it as usual.
    if (running_ && watched == section_.table() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        cancel();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// running_ stays set until the main thread has handled the result, so a new refresh cannot start
// straight after a cancel.
void TALVENFolderRefresher::cancel()
{
    if (running_)
        running_->cancel();
}

void TALVENFolderRefresher::refreshLevel()
{
    refreshBelowLevel(std::string());
}

void TALVENFolderRefresher::refreshBelowLevel(const std::string& name)
{
    if (running_ || section_.isScanRunningNow() || section_.lockDrillDown())
        return;
    const std::shared_ptr<VNTFileContainer> root = section_.scanResults();
    if (!root || !section_.drillResults())
        return;
    const std::string levelPath = section_.drillDownPath().value_or(std::string(root->itemName()));
    auto names = VNTFolderRefresh::namesBelow(root->itemName(), levelPath);
    if (!names)
        return;
    // An empty name leaves the path at the level itself; a row's name takes it one folder deeper.
    if (!name.empty())
        names->push_back(name);
    const QString shownPath =
        TALVENViewController::displayText(name.empty() ? levelPath : TALVENScanRows::pathByAppending(levelPath, name));
    auto refresh = std::make_shared<VNTFolderRefresh>();
    running_ = refresh;
    section_.showNote(refreshingText(shownPath));
    QPointer<TALVENFolderRefresher> self(this);
    const std::vector<std::string> path = *names;
    // The captured root keeps the old tree alive while the thread reads, even if the section lets
    // go of it.
    const bool started = runInBackground([self, refresh, root, path, shownPath] {
        auto result = std::make_shared<VNTFolderRefresh::Result>(refresh->refresh(root, path));
        runOnMainThread([self, refresh, root, result, shownPath] {
            if (!self || self->running_ != refresh)
                return;
            // Cleared before the section and the listeners are called, so that they find no
            // refresh under way.
            self->running_.reset();
            TALVENFolderSection& section = self->section_;
            using Outcome = VNTFolderRefresh::Outcome;
            if (result->outcome == Outcome::Failed) {
                section.showNote(failedText(shownPath, QString::fromLocal8Bit(result->error.c_str())));
            } else {
                section.showNote(QString());
                if (result->tree && section.installRefreshedTree(root, result->tree)) {
                    if (TALVENSearchController* search = section.searchController())
                        search->resultChanged();
                }
            }
            emit self->refreshEnded();
        });
    });
    // Without a thread the task never runs, so running_ is cleared here; left set, it would block
    // every later refresh.
    if (!started) {
        running_.reset();
        section_.showNote(TALVENFolderSection::noThreadForScanText());
    }
}
