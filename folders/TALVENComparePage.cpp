// The comparison page: its widgets made in code, the comparison and the
// large levels worked out on background threads, the rows drawn by
// TALVENCompareCellView.
#include "folders/TALVENComparePage.h"

#include "folders/TALVENCompareCellView.h"
#include "folders/TALVENViewController.h"
#include "platform/Threads.h"
#include "scan/VNTNumber.h"
#include "scan/VNTTreeArchive.h"

#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

namespace {

// The factory registration and viewForTableColumn must use the same identifier, or no cell is
// made.
const QString kCellIdentifier = QStringLiteral("TALVENCompareCell");
// Holds an entry's path as raw bytes. The visible text is converted for display and may not lead
// back to the same name.
constexpr int kPathRole = Qt::UserRole + 1;

QString sizeText(uint64_t bytes)
{
    return TALVENViewController::buildString(VNTNumber::fromUnsigned(bytes));
}

std::string bytesOf(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    return std::string(encoded.constData(), static_cast<std::size_t>(encoded.size()));
}

QString joinedPath(const std::string& folder, const std::string& below)
{
    if (below.empty())
        return TALVENViewController::displayText(folder);
    // The root already ends in a slash, so "/" and "usr" give "/usr" and not "//usr".
    return TALVENViewController::displayText(folder == "/" ? "/" + below : folder + "/" + below);
}

// The result files are read and compared here, on a background thread.
struct Outcome {
    // Either diff and moves are both set and error is empty, or both are null and error says why.
    std::shared_ptr<const VNTTreeDiff> diff;
    std::shared_ptr<const VNTMoveFinder> moves;
    QString error;
};

Outcome compareRoots(std::shared_ptr<const VNTFileContainer> before, std::shared_ptr<const VNTFileContainer> after)
{
    std::string error;
    std::optional<VNTTreeDiff> diff = VNTTreeDiff::compare(std::move(before), std::move(after), error);
    if (!diff)
        return {nullptr, nullptr, QString::fromStdString(error)};
    // The comparison goes to its final place on the heap before the address of its moves is taken.
    // An address taken from the local optional would dangle as soon as this function returns.
    auto shared = std::make_shared<const VNTTreeDiff>(std::move(*diff));
    // The moves live in the comparison; this shares its ownership.
    std::shared_ptr<const VNTMoveFinder> moves(shared, &shared->moves());
    return {std::move(shared), std::move(moves), QString()};
}

// Stops at the first file that cannot be read and says which of the two it was, so the second file
// is not read in vain.
Outcome readAndCompare(const QString& beforeFile, const QString& afterFile)
{
    std::string error;
    std::shared_ptr<const VNTFileContainer> before = VNTTreeArchive::readRootFromFile(bytesOf(beforeFile), &error);
    if (!before)
        return {nullptr, nullptr,
                QStringLiteral("the earlier result could not be read (%1)").arg(QString::fromStdString(error))};
    std::shared_ptr<const VNTFileContainer> after = VNTTreeArchive::readRootFromFile(bytesOf(afterFile), &error);
    if (!after)
        return {nullptr, nullptr,
                QStringLiteral("the later result could not be read (%1)").arg(QString::fromStdString(error))};
    return compareRoots(std::move(before), std::move(after));
}

TALVENButton* makeButton(const QString& title, QWidget* parent)
{
    auto* button = new TALVENButton(parent, TALVENButton::Origin::Code);
    button->setTitle(title);
    button->setMinimumWidth(120);
    return button;
}

} // namespace

// level_ starts as a default-built level and is never null while the page lives, because the table
// may ask for rows as soon as its data source is set, before any comparison exists.
TALVENComparePage::TALVENComparePage(QWidget* parent)
    : QWidget(parent)
    , level_(std::make_shared<VNTCompareLevel>())
{
    setObjectName(QStringLiteral("comparePage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* top = new QHBoxLayout();
    backButton_ = makeButton(QStringLiteral("Back"), this);
    backButton_->setObjectName(QStringLiteral("compareBackButton"));
    backButton_->setVisible(false);
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("compareCaption"));
    // Folder names are shown here. With automatic format detection, a name containing markup could
    // be rendered as rich text.
    caption_->setTextFormat(Qt::PlainText);
    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setFont(bold);
    top->addWidget(backButton_);
    top->addWidget(caption_, 1);
    layout->addLayout(top);

    totals_ = new QLabel(this);
    totals_->setObjectName(QStringLiteral("compareTotals"));
    totals_->setTextFormat(Qt::PlainText);
    layout->addWidget(totals_);

    auto* body = new QHBoxLayout();
    auto* rowsColumn = new QVBoxLayout();
    rowsColumn->setSpacing(0);
    // The columns' names, drawn as a row is.
    auto* header = new TALVENCompareCellView(this);
    header->setObjectName(QStringLiteral("compareHeader"));
    // Without this a click on the header would reach the cell's own mouse handling.
    header->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The last value, unknown, keeps the cell from drawing a bar under the column names.
    header->setContent({QStringLiteral("Name"), QStringLiteral("State"), QStringLiteral("Then"), QStringLiteral("Now"),
                        QStringLiteral("Difference"), 0.0f, false, false, true});
    // Must follow setContent, which has just set a name that reads the titles as if they were an
    // entry: "Name, file, State, then Then…".
    header->setAccessibleName(QString());
    header->setFixedHeight(30);
    rowsColumn->addWidget(header);
    table_ = new TableView(this);
    table_->setObjectName(QStringLiteral("compareTable"));
    table_->setAccessibleName(QStringLiteral("Changes"));
    table_->setRowHeight(36);
    // The factory makes bare cells; viewForTableColumn fills them and connects their signal each
    // time a row is asked for.
    table_->registerCellFactory(kCellIdentifier, [](QObject*) { return new TALVENCompareCellView(); });
    table_->setDataSource(this);
    table_->setDelegate(this);
    rowsColumn->addWidget(table_, 1);
    body->addLayout(rowsColumn, 3);

    auto* side = new QVBoxLayout();
    // Makes one titled list for the side column. Both lists open the entry's folder through
    // openPath, with the path stored in the item and not its visible text.
    const auto addList = [this, side](const QString& title, const QString& name) {
        auto* label = new QLabel(title, this);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        auto* list = new QListWidget(this);
        list->setObjectName(name);
        list->setAccessibleName(title);
        label->setBuddy(list);
        side->addWidget(label);
        side->addWidget(list, 1);
        connect(list, &QListWidget::itemActivated, this,
                [this](QListWidgetItem* item) { openPath(item->data(kPathRole).toByteArray().toStdString()); });
        connect(list, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* item) { openPath(item->data(kPathRole).toByteArray().toStdString()); });
        return list;
    };
    ownList_ = addList(QStringLiteral("Grew most by their own files"), QStringLiteral("ownGrowthList"));
    spreadList_ = addList(QStringLiteral("Growth that no single entry explains"), QStringLiteral("spreadGrowthList"));
    body->addLayout(side, 1);
    layout->addLayout(body, 1);

    auto* buttons = new QHBoxLayout();
    sortButton_ = makeButton(QStringLiteral("Sort by name"), this);
    sortButton_->setObjectName(QStringLiteral("compareSortButton"));
    closeButton_ = makeButton(QStringLiteral("Close"), this);
    closeButton_->setObjectName(QStringLiteral("compareCloseButton"));
    closeButton_->setAccessibleName(QStringLiteral("Close the comparison"));
    buttons->addWidget(sortButton_);
    buttons->addStretch(1);
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);

    connect(backButton_, &QPushButton::clicked, this, &TALVENComparePage::drillUp);
    connect(sortButton_, &QPushButton::clicked, this, &TALVENComparePage::toggleOrder);
    connect(closeButton_, &QPushButton::clicked, this, &TALVENComparePage::closeRequested);
}

TALVENComparePage::~TALVENComparePage()
{
    // The trees may be large: freed off the main thread.
    std::shared_ptr<const VNTTreeDiff> diff = std::move(diff_);
    std::shared_ptr<const VNTTreeDiff> levelDiff = std::move(levelDiff_);
    std::shared_ptr<VNTCompareLevel> level = std::move(level_);
    if (diff || levelDiff)
        runInBackground([diff = std::move(diff), levelDiff = std::move(levelDiff), level = std::move(level)]() mutable {
            // The level is dropped before the comparisons, since its rows point into the trees
            // that they keep alive.
            level.reset();
            levelDiff.reset();
            diff.reset();
        });
}

// --- Comparing ---------------------------------------------------------------

void TALVENComparePage::compareFiles(const std::string& folder, Side before, Side after)
{
    // Comparisons and levels draw their numbers from one counter, and comparing_ holds the number
    // still wanted, 0 for none. If request 1 is running when request 2 starts, the result of 1
    // finds 2 in comparing_ and is not shown.
    const uint64_t request = ++requests_;
    comparing_ = request;
    // The background job merely carries this pointer along. It is tested and followed on the main
    // thread, where the page is also destroyed, so the page cannot vanish between the test and the
    // use.
    QPointer<TALVENComparePage> self(this);
    const bool started = runInBackground([self, request, folder, before, after] {
        Outcome outcome = readAndCompare(before.file, after.file);
        runOnMainThread([self, request, folder, since = before.date, outcome = std::move(outcome)]() mutable {
            if (!self || self->comparing_ != request) {
                runInBackground([diff = std::move(outcome.diff)]() mutable { diff.reset(); });
                return;
            }
            // Cleared before the signals go out: a slot that starts another comparison sets its
            // own number here, and clearing afterwards would make that result look stale.
            self->comparing_ = 0;
            if (!outcome.diff) {
                emit self->comparisonFailed(failedText(outcome.error));
                return;
            }
            self->installComparison(std::move(outcome.diff), std::move(outcome.moves), folder, since);
        });
    });
    // No result will ever arrive in this case, so the failure is reported at once, before this
    // call returns.
    if (!started) {
        comparing_ = 0;
        emit comparisonFailed(failedText(QStringLiteral("the system refused a new thread")));
    }
}

// The same steps as compareFiles for trees already in memory. The job holds shared ownership of
// both trees, so the caller may let go of them while the comparison runs.
void TALVENComparePage::compareTrees(const std::string& folder, std::shared_ptr<const VNTFileContainer> before,
                                     QDateTime beforeDate, std::shared_ptr<const VNTFileContainer> after)
{
    const uint64_t request = ++requests_;
    comparing_ = request;
    QPointer<TALVENComparePage> self(this);
    const bool started = runInBackground([self, request, folder, before, beforeDate, after] {
        Outcome outcome = compareRoots(before, after);
        runOnMainThread([self, request, folder, beforeDate, outcome = std::move(outcome)]() mutable {
            if (!self || self->comparing_ != request)
                return;
            self->comparing_ = 0;
            if (!outcome.diff) {
                emit self->comparisonFailed(failedText(outcome.error));
                return;
            }
            self->installComparison(std::move(outcome.diff), std::move(outcome.moves), folder, beforeDate);
        });
    });
    if (!started) {
        comparing_ = 0;
        emit comparisonFailed(failedText(QStringLiteral("the system refused a new thread")));
    }
}

void TALVENComparePage::installComparison(std::shared_ptr<const VNTTreeDiff> diff,
                                          std::shared_ptr<const VNTMoveFinder> moves, const std::string& folder,
                                          const QDateTime& since)
{
    // The order matters below: the growth lists read folder_, the labels read folder_ and since_,
    // and requestLevel takes diff_ and moves_ from the members. All must describe the new
    // comparison before the lists and the level are built.
    moves_ = std::move(moves);
    folder_ = folder;
    since_ = since;
    // The level on screen keeps the trees it points into until it is replaced.
    diff_ = std::move(diff);
    fillGrowthList(ownList_, diff_->ownGrowth());
    fillGrowthList(spreadList_, diff_->spreadGrowth());
    // The bottom frame is the compared folder itself, with an empty path. If that level is large,
    // comparisonShown goes out while the former level is still on screen.
    requestLevel({Frame{&diff_->oldRoot(), &diff_->newRoot(), std::string()}}, VNTCompareLevel::Order::ByChange);
    emit comparisonShown();
}

void TALVENComparePage::fillGrowthList(QListWidget* list, const std::vector<VNTTreeDiff::Growth>& growth)
{
    list->clear();
    for (const VNTTreeDiff::Growth& entry : growth) {
        // Below the compared folder; its own files as the folder itself.
        const QString below = entry.path == "." ? TALVENViewController::displayText(folder_)
                                                : TALVENViewController::displayText(entry.path);
        // Entries here are taken as growth, so the text gets a plus sign, or no sign for zero.
        const QString change = differenceText(uint64_t(entry.change), false);
        auto* item = new QListWidgetItem(QStringLiteral("%1  %2").arg(change, below), list);
        // The length is given explicitly, and the bytes go back to openPath unchanged, whatever
        // their encoding.
        item->setData(kPathRole, QByteArray(entry.path.data(), static_cast<qsizetype>(entry.path.size())));
        // The list shows the path below the compared folder, the tooltip the full one. "." becomes
        // empty so that joinedPath returns the folder without a trailing "/.".
        item->setToolTip(QStringLiteral("%1  %2").arg(change, joinedPath(folder_, entry.path == "." ? std::string() : entry.path)));
    }
    if (growth.empty()) {
        auto* item = new QListWidgetItem(QStringLiteral("(none)"), list);
        // Without flags the placeholder can be neither selected nor activated.
        item->setFlags(Qt::NoItemFlags);
    }
}

// --- Levels ------------------------------------------------------------------

void TALVENComparePage::requestLevel(std::vector<Frame> stack, VNTCompareLevel::Order order)
{
    // The last frame is the level to show, so the stack must not be empty. A null side means the
    // folder does not exist in that tree.
    const Frame& top = stack.back();
    // An entry present in both trees is counted twice: 300 then and 300 now make 600, though they
    // may yield just 300 rows. The sum measures the work of building, not the length of the table.
    const std::size_t entries = (top.before ? top.before->subitems().size() : 0) +
                                (top.after ? top.after->subitems().size() : 0);
    const uint64_t request = ++requests_;
    if (entries > kLargeLevel) {
        QPointer<TALVENComparePage> self(this);
        // Frames hold plain pointers into the trees. This copy keeps the trees alive for the job
        // even if another comparison is installed meanwhile.
        std::shared_ptr<const VNTTreeDiff> diff = diff_;
        std::shared_ptr<const VNTMoveFinder> moves = moves_;
        // Copied because top refers into the local stack, which is gone once this function
        // returns. The job also copies the stack instead of moving it, since the code below still
        // needs it if no thread starts.
        const Frame frame = top;
        const bool started = runInBackground([self, request, diff, moves, frame, order, stack]() mutable {
            auto level = std::make_shared<VNTCompareLevel>(
                VNTCompareLevel::build(frame.before, frame.after, order, moves.get()));
            runOnMainThread([self, request, diff, level, stack = std::move(stack)]() mutable {
                // Shown only if the page still exists, no later request or sort has replaced this
                // one, and the comparison is the one it was built from.
                if (self && self->pendingLevel_ == request && self->diff_ == diff) {
                    self->pendingLevel_ = 0;
                    self->installLevel(std::move(stack), std::move(level), std::move(diff));
                    // Tells listeners of a level that arrived late. A level built at once is
                    // already on screen when requestLevel returns and sends no such signal.
                    emit self->levelShown();
                } else {
                    runInBackground([level = std::move(level), diff = std::move(diff)]() mutable {
                        level.reset();
                        diff.reset();
                    });
                }
            });
        });
        if (started) {
            // Setting this after the start is early enough: the result is handled on the main
            // thread, which is still busy here. Until then the former level stays on screen and
            // usable.
            pendingLevel_ = request;
            return;
        }
    }
    // Reached for a small level, or when no thread could be had and even a large one is built
    // here. Zero makes any large level still under way count as stale, so it cannot replace this
    // one later.
    pendingLevel_ = 0;
    // top stays valid although the stack is moved in the same call: moving a vector hands over its
    // storage, and the elements stay where they are.
    installLevel(std::move(stack),
                 std::make_shared<VNTCompareLevel>(VNTCompareLevel::build(top.before, top.after, order, moves_.get())),
                 diff_);
}

void TALVENComparePage::installLevel(std::vector<Frame> stack, std::shared_ptr<VNTCompareLevel> level,
                                     std::shared_ptr<const VNTTreeDiff> diff)
{
    // The new level and its comparison go in together, so level_ never points into trees that
    // levelDiff_ does not hold.
    std::shared_ptr<VNTCompareLevel> old = std::exchange(level_, std::move(level));
    std::shared_ptr<const VNTTreeDiff> oldDiff = std::exchange(levelDiff_, std::move(diff));
    // A large level, or the last hold on two trees: freed off the main thread.
    if ((old && old->rows().size() > kLargeLevel) || (oldDiff && oldDiff != levelDiff_ && oldDiff != diff_))
        runInBackground([old = std::move(old), oldDiff = std::move(oldDiff)]() mutable {
            old.reset();
            oldDiff.reset();
        });
    // The stack and path must be set before updateLabels, which reads both. The reload comes after
    // the exchange above because the table asks for its rows through level_.
    stack_ = std::move(stack);
    levelPath_ = stack_.back().path;
    updateLabels();
    table_->reloadData();
    table_->scrollToTop();
}

void TALVENComparePage::updateLabels()
{
    const QString date = TALVENViewController::formatDate(since_, TALVENViewController::DateStyle::MediumStyle,
                                                          TALVENViewController::DateStyle::ShortStyle);
    const QString folder = joinedPath(folder_, levelPath_);
    // Both results count alike (the diff refuses two measures); only space
    // on disk, not the default, is said.
    const bool disk = diff_ && diff_->newRoot().sizeMeasure() == VNTSizeMeasure::DiskUsage;
    caption_->setText(captionText(folder, date) + (disk ? QStringLiteral(", space on disk") : QString()));
    caption_->setToolTip(caption_->text());
    totals_->setText(totalsText(level_->oldTotal(), level_->newTotal()));
    totals_->setAccessibleName(totals_->text());
    // The bottom frame is the compared folder, and there is nothing above it to go back to.
    backButton_->setVisible(stack_.size() > 1);
    // The title names the order a click will switch to, not the one in use.
    sortButton_->setTitle(level_->order() == VNTCompareLevel::Order::ByChange ? QStringLiteral("Sort by name")
                                                                              : QStringLiteral("Sort by change"));
}

// Finds the folder by its raw name among the rows on screen and requests its level, with one more
// frame on a copy of the stack. The name must be the entry's own bytes, not the display text.
void TALVENComparePage::drillDown(const std::string& name)
{
    // After a new comparison is installed, stack_ may for a while still point into the former
    // trees. requestLevel would pair those frames with the new diff_ and moves_, which do not own
    // them.
    if (!levelIsCurrent())
        return;
    for (const VNTCompareLevel::Row& row : level_->rows()) {
        // A file of the same name is passed over, so a name that was a file in one scan and a
        // folder in the other still finds the folder.
        if (!row.entry.isFolder || row.entry.name != name)
            continue;
        // A copy, because stack_ must go on describing the level on screen until the new one is
        // installed.
        std::vector<Frame> stack = stack_;
        // A moved folder is compared with itself at its other place.
        const auto folderOf = [&row](const VNTFileItem* item) {
            // For a folder that moved here, the old side has no item, so its partner in the
            // earlier tree stands in and like is compared with like. A folder that is simply new
            // has no partner, and its old side stays null.
            return item ? item->asContainer() : row.movedPartner;
        };
        const std::string& base = stack_.back().path;
        // base refers into stack_ and not into the copy, so growing the copy cannot invalidate it.
        // Below "a", the folder "b" gets the path "a/b".
        stack.push_back({folderOf(row.entry.oldItem), folderOf(row.entry.newItem),
                         base.empty() ? name : base + "/" + name});
        requestLevel(std::move(stack), VNTCompareLevel::Order::ByChange);
        return;
    }
}

void TALVENComparePage::drillUp()
{
    // At the compared folder itself this does nothing, so Backspace there has no effect.
    if (!levelIsCurrent() || stack_.size() < 2)
        return;
    std::vector<Frame> stack = stack_;
    stack.pop_back();
    // The parent's level is built again, sorted by change, whatever order it had when it was left.
    requestLevel(std::move(stack), VNTCompareLevel::Order::ByChange);
}

// Opens a folder by its path below the compared one; "." or an empty path opens the compared
// folder. It needs no levelIsCurrent check, because it builds its whole stack anew from diff_.
void TALVENComparePage::openPath(const std::string& path)
{
    if (!diff_)
        return;
    std::vector<Frame> stack{{&diff_->oldRoot(), &diff_->newRoot(), std::string()}};
    if (path != "." && !path.empty()) {
        std::string at;
        std::size_t start = 0;
        // Adds one frame per path part, so Back can climb through every folder between. "a/b"
        // gives frames with the paths "", "a" and "a/b"; the last part has no slash after it and
        // ends the loop.
        while (start <= path.size()) {
            const std::size_t slash = path.find('/', start);
            const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            at = at.empty() ? name : at + "/" + name;
            const Frame& up = stack.back();
            // The new frame is complete before push_back can move the storage, so reading through
            // up here is still valid.
            stack.push_back({VNTCompareLevel::folderAt(up.before, name), VNTCompareLevel::folderAt(up.after, name), at});
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
    }
    requestLevel(std::move(stack), VNTCompareLevel::Order::ByChange);
}

void TALVENComparePage::toggleOrder()
{
    if (!levelIsCurrent())
        return;
    const VNTCompareLevel::Order order = level_->order() == VNTCompareLevel::Order::ByChange
                                             ? VNTCompareLevel::Order::ByName
                                             : VNTCompareLevel::Order::ByChange;
    // A large level is built again in the new order through requestLevel, which uses a background
    // thread if it can. A smaller one is sorted in place below.
    if (level_->rows().size() > kLargeLevel) {
        requestLevel(stack_, order);
        return;
    }
    // A large level still being built would otherwise replace this one when it finishes, undoing
    // the sort.
    pendingLevel_ = 0;
    level_->sort(order);
    updateLabels();
    // Sorting changed which entry each row number means, so the cells must be filled again.
    table_->reloadData();
    table_->scrollToTop();
}

// --- The table -----------------------------------------------------------------

int TALVENComparePage::numberOfRowsInTableView(TableView* table)
{
    (void)table;
    return static_cast<int>(level_->rows().size());
}

// The row is one cell, whatever the column. The cell may be a reused one, so everything a former
// row left in it must be replaced here, including its connection.
QWidget* TALVENComparePage::viewForTableColumn(TableView* table, int column, int row)
{
    (void)column;
    // A row number outside the current level gives no view.
    if (row < 0 || static_cast<std::size_t>(row) >= level_->rows().size())
        return nullptr;
    auto* cell = qobject_cast<TALVENCompareCellView*>(table->makeViewWithIdentifier(kCellIdentifier, this));
    if (!cell)
        return nullptr;
    const VNTCompareLevel::Row& entry = level_->rows()[static_cast<std::size_t>(row)];
    TALVENCompareCellView::Content content;
    content.name = TALVENViewController::displayText(std::string(entry.entry.name));
    content.state = rowState(entry);
    const QString absent = QStringLiteral("\u2014");
    // A folder that moved here has no old item at this place, but its partner gives it a size
    // then. One that moved away has an old item and no new one, so it shows a size then and a dash
    // now.
    content.then = entry.entry.oldItem || entry.movedPartner ? sizeText(entry.entry.oldSize) : absent;
    content.now = entry.entry.newItem ? sizeText(entry.entry.newSize) : absent;
    // A folder that moved away: its change is counted where it is now.
    content.difference = entry.movedAway ? absent : differenceText(entry.magnitude, entry.shrank);
    content.barFraction = entry.barFraction;
    content.shrank = entry.shrank;
    content.isFolder = entry.entry.isFolder;
    content.unknown = entry.entry.state == VNTTreeDiff::State::Unreadable;
    // Comes last so that "unknown" wins over both the dash and a computed difference.
    if (content.unknown)
        content.difference = QStringLiteral("unknown");
    cell->setContent(std::move(content));
    // Drops the connection made for the row this cell showed before. Otherwise one click would
    // also ask for the former row's folder.
    cell->disconnect(this);
    // The lambda lives as long as the connection, possibly longer than the level, so it needs its
    // own copy of the name.
    const std::string name(entry.entry.name);
    connect(cell, &TALVENCompareCellView::openRequested, this, [this, name] { drillDown(name); });
    return cell;
}

QString TALVENComparePage::rowState(const VNTCompareLevel::Row& row) const
{
    // The partner decides before the entry's own state: a moved folder reads "Moved to" at its old
    // place and "Moved from" at its new one, there with ", grown" or ", shrunk" unless its size
    // stayed the same.
    if (row.movedPartner) {
        const QString path = TALVENViewController::displayText(VNTMoveFinder::pathOf(row.movedPartner));
        if (row.movedAway)
            return QStringLiteral("Moved to %1").arg(path);
        const QString moved = QStringLiteral("Moved from %1").arg(path);
        if (row.magnitude == 0)
            return moved;
        return moved + (row.shrank ? QStringLiteral(", shrunk") : QStringLiteral(", grown"));
    }
    return stateText(row.entry.state);
}

bool TALVENComparePage::tableViewHandleKeyPress(TableView* table, QKeyEvent* event, const QString& searchString)
{
    (void)table;
    (void)searchString;
    // Enter on the number pad carries the keypad modifier, so that one is ignored. Any other
    // modifier leaves the key to the table.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Right:
        // The key counts as handled even if the selected row is a file or nothing is selected.
        openSelectedRow();
        return true;
    case Qt::Key_Backspace:
        drillUp();
        return true;
    default:
        return false;
    }
}

QString TALVENComparePage::typeSelectStringForRow(TableView* table, int row)
{
    (void)table;
    // An empty string gives type-to-select nothing to match for a row outside the level.
    if (row < 0 || static_cast<std::size_t>(row) >= level_->rows().size())
        return QStringLiteral("");
    return TALVENViewController::displayText(std::string(level_->rows()[static_cast<std::size_t>(row)].entry.name));
}

void TALVENComparePage::openSelectedRow()
{
    const int row = table_->selectedRow();
    if (row < 0 || static_cast<std::size_t>(row) >= level_->rows().size())
        return;
    const VNTCompareLevel::Row& selected = level_->rows()[static_cast<std::size_t>(row)];
    // Files have no level of their own, so they are ignored.
    if (selected.entry.isFolder)
        drillDown(std::string(selected.entry.name));
}

// --- In the section's view ----------------------------------------------------

QStackedWidget* TALVENComparePage::installInView(QWidget* view, TALVENComparePage* page)
{
    // Puts a stack into the view with two pages, the view's former contents first and the
    // comparison page second, and returns it so the caller can switch between them. The former
    // contents are shown at first.
    auto* stack = new QStackedWidget(view);
    stack->setObjectName(QStringLiteral("sectionPages"));
    auto* results = new QWidget(stack);
    results->setObjectName(QStringLiteral("resultsPage"));
    QLayout* old = view->layout();
    if (old) {
        // The contents of the old layout move to the results page, in order,
        // keeping its margins and spacing.
        auto* moved = new QVBoxLayout(results);
        // The old layout stays on the view and keeps its margins around the stack; margins here as
        // well would indent the contents twice.
        moved->setContentsMargins(0, 0, 0, 0);
        moved->setSpacing(old->spacing());
        auto* box = qobject_cast<QBoxLayout*>(old);
        while (old->count() > 0) {
            // Read before takeAt, which removes the stretch together with the item. Taking index 0
            // until none is left keeps the order. Other kinds of layout have no stretch, so 0 is
            // used.
            const int stretch = box ? box->stretch(0) : 0;
            QLayoutItem* item = old->takeAt(0);
            if (QWidget* widget = item->widget()) {
                moved->addWidget(widget, stretch);
                // addWidget makes an item of its own for the widget, so the old wrapper is left
                // over and must be deleted.
                delete item;
            } else if (QLayout* inner = item->layout()) {
                // A layout that still has a parent is refused by addLayout, so it is detached
                // first. Here item and inner are the same object, so nothing is deleted.
                inner->setParent(nullptr);
                moved->addLayout(inner, stretch);
            } else {
                // Spacers end up here, and the new layout takes ownership of the item itself.
                moved->addItem(item);
            }
        }
        old->addWidget(stack);
    } else {
        auto* layout = new QVBoxLayout(view);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(stack);
    }
    page->setParent(stack);
    stack->addWidget(results);
    stack->addWidget(page);
    stack->setCurrentWidget(results);
    return stack;
}

// --- Texts ----------------------------------------------------------------------

QString TALVENComparePage::captionText(const QString& folder, const QString& date)
{
    return QStringLiteral("Changes in %1 since %2").arg(folder, date);
}

QString TALVENComparePage::totalsText(uint64_t before, uint64_t after)
{
    // The sizes are unsigned, so the smaller is taken from the larger and the direction is kept
    // apart: 5 then and 3 now give 2 with shrank set, shown with a minus. Subtracting the other
    // way would wrap to a huge number.
    const bool shrank = after < before;
    return QStringLiteral("Then %1   Now %2   Difference %3")
        .arg(sizeText(before), sizeText(after), differenceText(shrank ? before - after : after - before, shrank));
}

QString TALVENComparePage::differenceText(uint64_t magnitude, bool shrank)
{
    const QString text = sizeText(magnitude);
    // No change gets no sign, whatever shrank says.
    if (magnitude == 0)
        return text;
    return (shrank ? QStringLiteral("-") : QStringLiteral("+")) + text;
}

QString TALVENComparePage::stateText(VNTTreeDiff::State state)
{
    // The length is passed along, so the name need not end in a zero byte.
    QString word = QString::fromLatin1(VNTTreeDiff::stateName(state).data(),
                                       static_cast<qsizetype>(VNTTreeDiff::stateName(state).size()));
    // An empty name has no first letter to raise.
    if (!word.isEmpty())
        word[0] = word[0].toUpper();
    return word;
}

QString TALVENComparePage::failedText(const QString& reason)
{
    // The reason completes the sentence, so it should begin in lower case and bring no full stop.
    return QStringLiteral("The two scans cannot be compared: %1.").arg(reason);
}
