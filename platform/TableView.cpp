// A view-based table of one column that keeps cell widgets only for the rows
// on screen and reuses them by identifier.

#include "platform/TableView.h"

#include "platform/NibLoader.h"
#include "platform/TableCellView.h"
#include "platform/TableViewAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace {

// One loader shared by every table, held in a function-local static so that it exists at its first
// use, whatever the order of static initialisation.
TableView::NibCellLoader& nibCellLoader()
{
    static TableView::NibCellLoader loader;
    return loader;
}

// The loader is read for each cell rather than at registration, so replacing it also affects
// interface files registered earlier.
TableCellView* loadCellFromNib(const QString& nibName, QObject* owner)
{
    if (const TableView::NibCellLoader& loader = nibCellLoader())
        return loader(nibName, owner);
    return tableCellViewWithNibNamed<TableCellView>(nibName, owner);
}

// A data source that reloads from inside every cell request would never let a
// layout pass end; after this many restarts the rest waits for the event loop.
constexpr int kMaximumLayoutRestarts = 8;

} // namespace

TableView::TableView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    TableViewAccessible::installFactory();
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The viewport fills its own background, because paintEvent() draws nothing but the selected
    // rows.
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    updateScrollBars();
}

void TableView::registerInterfaceClasses()
{
    NibLoader::registerWidgetClass<TableView>(QStringLiteral("TableView"));
    NibLoader::registerWidgetClass<TableCellView>(QStringLiteral("TableCellView"));
}

TableView::~TableView()
{
    // The cells are children of the viewport and go with it; only the
    // connections that watch them must not outlive this object.
    for (const QMetaObject::Connection& connection : std::as_const(tracked_))
        disconnect(connection);
    disconnect(dataSourceGuard_);
    disconnect(delegateGuard_);
}

// The table does not own the data source. One that is also a QObject is watched, and its
// destruction empties the table; any other must be unset by the caller before it goes, since
// nothing reports its end.
void TableView::setDataSource(TableViewDataSource* dataSource)
{
    disconnect(dataSourceGuard_);
    dataSource_ = dataSource;
    // The interface need not derive from QObject, so a cross cast finds out at run time whether
    // there is a destroyed signal to connect to.
    if (auto* object = dynamic_cast<QObject*>(dataSource)) {
        dataSourceGuard_ = connect(object, &QObject::destroyed, this, [this] {
            dataSource_ = nullptr;
            reloadData();
        });
    }
    reloadPending_ = true;
    // Like a freshly loaded table, it asks for its rows once the caller has
    // finished setting up, unless reloadData() comes first.
    QTimer::singleShot(0, this, [this] { ensureLoaded(); });
}

// Ownership is as for the data source, but a delegate that goes away leaves rows and selection as
// they are, so no reload follows.
void TableView::setDelegate(TableViewDelegate* delegate)
{
    disconnect(delegateGuard_);
    delegate_ = delegate;
    if (auto* object = dynamic_cast<QObject*>(delegate))
        delegateGuard_ = connect(object, &QObject::destroyed, this, [this] { delegate_ = nullptr; });
}

void TableView::registerNib(const QString& nibName, const QString& identifier)
{
    if (nibName.isEmpty()) {
        registerCellFactory(identifier, {});
        return;
    }
    registerCellFactory(identifier, [nibName](QObject* owner) { return loadCellFromNib(nibName, owner); });
}

void TableView::registerCellFactory(const QString& identifier, CellFactory factory)
{
    if (factory)
        factories_.insert(identifier, std::move(factory));
    else
        factories_.remove(identifier);
}

void TableView::setNibCellLoader(NibCellLoader loader)
{
    nibCellLoader() = std::move(loader);
}

// Gives a hidden cell to fill in, pooled if possible and otherwise newly made; nullptr when
// nothing is registered or the factory made none. The cell is not yet tied to a row: that happens
// when the data source returns it to layoutPass().
TableCellView* TableView::makeViewWithIdentifier(const QString& identifier, QObject* owner)
{
    adoptInterfaceFileCells();
    TableCellView* cell = nullptr;
    auto pool = pools_.find(identifier);
    if (pool != pools_.end() && !pool->empty()) {
        cell = pool->back();
        pool->pop_back();
    }
    if (!cell) {
        const auto factory = factories_.constFind(identifier);
        if (factory == factories_.constEnd())
            return nullptr;
        cell = (*factory)(owner);
        if (!cell)
            return nullptr;
        // The identifier is set here because releaseCell() pools by it and deletes a cell that has
        // none, which would end reuse.
        cell->setIdentifier(identifier);
        cell->hide();
        cell->setParent(viewport());
        track(cell);
    }
    // Remembered until placeCell() puts it in a row; what is still listed at the end of a full
    // layout pass goes back to the pool.
    handedOut_.push_back(cell);
    return cell;
}

// Reloads before returning, unless called from inside a layout, for example by the data source
// while it answers; then only the flags are set and the running layoutCells() picks them up.
void TableView::reloadData()
{
    reloadPending_ = true;
    layoutCells();
}

int TableView::numberOfRows() const
{
    ensureLoaded();
    return rowCount_;
}

void TableView::selectRowIndexes(int row, bool extend)
{
    ensureLoaded();
    if (row < 0 || row >= rowCount_)
        return;
    // The old lead row joins the others and the new row becomes the lead: with lead 3 and others
    // {1}, extending to 5 gives lead 5 and others {1, 3}.
    if (extend && allowsMultipleSelection_ && selectedRow_ >= 0 && row != selectedRow_) {
        std::set<int> others = alsoSelected_;
        others.insert(selectedRow_);
        others.erase(row);
        setSelection(row, std::move(others));
        return;
    }
    changeSelection(row);
}

std::vector<int> TableView::selectedRowIndexes() const
{
    std::vector<int> rows(alsoSelected_.begin(), alsoSelected_.end());
    // The set is already in ascending order, so inserting the lead at its lower bound keeps the
    // result sorted: others {2, 7} and lead 5 give 2, 5, 7.
    if (selectedRow_ >= 0)
        rows.insert(std::lower_bound(rows.begin(), rows.end(), selectedRow_), selectedRow_);
    return rows;
}

void TableView::setAllowsMultipleSelection(bool allows)
{
    allowsMultipleSelection_ = allows;
    if (!allows && !alsoSelected_.empty())
        setSelection(selectedRow_, {});
}

void TableView::deselectAll()
{
    changeSelection(-1);
}

void TableView::scrollToTop()
{
    verticalScrollBar()->setValue(0);
}

void TableView::scrollRowToVisible(int row)
{
    ensureLoaded();
    if (row < 0 || row >= rowCount_)
        return;
    // 64-bit arithmetic, since row times height can exceed an int in a long table.
    const int64_t rowTop = int64_t(row) * rowHeight_;
    const int64_t rowBottom = rowTop + rowHeight_;
    const int64_t top = topPixel();
    const int64_t height = viewport()->height();
    // Scrolls as little as needed: a row above the view is brought to its top edge, one below to
    // its bottom edge, and a row fully in view moves nothing.
    if (rowTop < top)
        setTopPixel(rowTop);
    else if (rowBottom > top + height)
        setTopPixel(rowBottom - height);
}

void TableView::setRowHeight(int height)
{
    // At least 1, because the row height is a divisor in the row and scroll calculations.
    height = std::max(1, height);
    if (height == rowHeight_)
        return;
    rowHeight_ = height;
    updateScrollBars();
    layoutCells();
    viewport()->update();
}

int TableView::rowAtPoint(const QPoint& viewportPoint) const
{
    ensureLoaded();
    if (viewportPoint.y() < 0 || viewportPoint.y() >= viewport()->height())
        return -1;
    // With the view scrolled to pixel 30 and rows of 20, a point at y 15 lies at content pixel 45,
    // which is row 2. Space below the last row gives -1.
    const int64_t row = (topPixel() + viewportPoint.y()) / rowHeight_;
    return row < rowCount_ ? int(row) : -1;
}

QRect TableView::rectOfRow(int row) const
{
    const int64_t y = int64_t(row) * rowHeight_ - topPixel();
    // Rows far outside the view would overflow int coordinates. Halving the limits leaves room for
    // QRect to add the height; rows on screen are unaffected.
    const int clamped = int(std::clamp<int64_t>(y, INT_MIN / 2, INT_MAX / 2));
    return QRect(0, clamped, viewport()->width(), rowHeight_);
}

int TableView::firstVisibleRow() const
{
    if (rowCount_ <= 0 || viewport()->height() <= 0)
        return -1;
    return int(std::min<int64_t>(topPixel() / rowHeight_, rowCount_ - 1));
}

int TableView::lastVisibleRow() const
{
    if (rowCount_ <= 0 || viewport()->height() <= 0)
        return -1;
    // The view's last pixel is one less than top plus height: 100 pixels of 20-pixel rows from the
    // top end at pixel 99, row 4. Without the subtraction row 5, wholly below the view, would get
    // a cell.
    const int64_t last = (topPixel() + viewport()->height() - 1) / rowHeight_;
    return int(std::min<int64_t>(last, rowCount_ - 1));
}

// Finds cells of laid-out rows only; a row scrolled out of view has no widget, so callers must
// expect nullptr.
QWidget* TableView::viewAtRow(int row) const
{
    const auto found = visible_.find(row);
    return found == visible_.end() ? nullptr : found->second;
}

int TableView::rowForView(const QWidget* view) const
{
    if (!view)
        return -1;
    for (const auto& [row, cell] : visible_) {
        if (cell == view)
            return row;
    }
    return -1;
}

std::vector<QWidget*> TableView::visibleViews() const
{
    std::vector<QWidget*> views;
    views.reserve(visible_.size());
    for (const auto& entry : visible_)
        views.push_back(entry.second);
    return views;
}

// Counts the cells on screen, in the pools and handed out alike, since all of them are tracked.
int TableView::cellWidgetCount() const
{
    return int(tracked_.size());
}

// Only a flag is set, because ChildAdded can arrive before the child is fully constructed, when
// its type and identifier cannot be relied on. The table's own cells raise it too; adoption skips
// those as already tracked.
bool TableView::event(QEvent* event)
{
    // An interface file puts the cells it defines inside the table; they are
    // taken into the pools of their identifiers before the first cell request.
    if (event->type() == QEvent::ChildAdded)
        adoptPending_ = true;
    return QAbstractScrollArea::event(event);
}

bool TableView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ChildAdded)
        adoptPending_ = true;
    return QAbstractScrollArea::viewportEvent(event);
}

void TableView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The range depends on the viewport height, and layoutCells() reads the scroll position
    // through it, so the bars come first.
    updateScrollBars();
    layoutCells();
}

void TableView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    if (reloadPending_)
        layoutCells();
}

void TableView::scrollContentsBy(int dx, int dy)
{
    // Cells are placed afresh for the new offset instead of scrolling pixels.
    (void)dx;
    (void)dy;
    layoutCells();
    viewport()->update();
}

void TableView::keyPressEvent(QKeyEvent* event)
{
    // The search text expires only when the next key arrives: a pause longer than the keyboard
    // input interval starts a new search.
    ensureLoaded();
    if (searchTimer_.isValid() && searchTimer_.elapsed() > QApplication::keyboardInputInterval())
        searchString_.clear();
    // The delegate sees the key before navigation and type-select do, together with the text typed
    // so far; taking the key ends the search.
    if (delegate_ && delegate_->tableViewHandleKeyPress(this, event, searchString_)) {
        searchString_.clear();
        event->accept();
        return;
    }

    const bool typeSelectGoesOn = !delegate_ || delegate_->shouldTypeSelectForEvent(this, event, searchString_);

    const Qt::KeyboardModifiers commandModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // navigate() receives only the key, so Shift reaches it through this member, which is cleared
    // straight afterwards to keep it from affecting later calls.
    extendByKey_ = allowsMultipleSelection_ && (event->modifiers() & Qt::ShiftModifier);
    const bool navigated = !(event->modifiers() & commandModifiers) && navigate(event->key());
    extendByKey_ = false;
    if (navigated) {
        searchString_.clear();
        event->accept();
        return;
    }

    const QString text = event->text();
    const bool printable = !(event->modifiers() & commandModifiers) && !text.isEmpty() && text.at(0).isPrint();
    if (!printable) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // A printable key is consumed even when the delegate turned type-select down, so it does not
    // travel on to the parent widget.
    event->accept();
    if (typeSelectGoesOn)
        typeSelect(text);
}

void TableView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // A click below the last row keeps the selection: a table whose
    // selection picks what is shown must never be left without one.
    const int row = rowAtPoint(event->position().toPoint());
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (row >= 0 && allowsMultipleSelection_ && selectedRow_ >= 0 && (modifiers & Qt::ShiftModifier)) {
        // The range starts at the anchor, or at the lead row when there is no anchor or a reload
        // left it past the end. With anchor 2, a Shift click on 5 selects 2 to 5 with lead 5; the
        // anchor stays at 2, so a further Shift click on 3 shrinks the range to 2 and 3.
        const int from = anchorRow_ >= 0 && anchorRow_ < rowCount_ ? anchorRow_ : selectedRow_;
        std::set<int> range;
        for (int r = std::min(from, row); r <= std::max(from, row); ++r) {
            if (r != row)
                range.insert(r);
        }
        const int anchor = from;
        setSelection(row, std::move(range));
        anchorRow_ = anchor;
    } else if (row >= 0 && allowsMultipleSelection_ && selectedRow_ >= 0 && (modifiers & Qt::ControlModifier)) {
        std::set<int> others = alsoSelected_;
        if (isRowSelected(row)) {
            // Taken out; the last row left stays selected.
            if (row == selectedRow_ && !others.empty()) {
                // The highest other row takes over as lead: with lead 4 and others {1, 6}, a
                // Control click on 4 leaves lead 6 and others {1}.
                const int lead = *others.rbegin();
                others.erase(lead);
                setSelection(lead, std::move(others));
            } else if (row != selectedRow_) {
                others.erase(row);
                setSelection(selectedRow_, std::move(others));
            }
        } else {
            others.insert(selectedRow_);
            setSelection(row, std::move(others));
        }
        anchorRow_ = row;
    } else if (row >= 0) {
        changeSelection(row);
        anchorRow_ = row;
    }
    event->accept();
}

void TableView::mouseReleaseEvent(QMouseEvent* event)
{
    // The press selected; the release only ends the click.
    event->setAccepted(event->button() == Qt::LeftButton);
}

// Paints the highlight on the viewport, beneath the cell widgets, so it shows where they leave
// their background unpainted. Without keyboard focus it uses the inactive colours.
void TableView::paintEvent(QPaintEvent* event)
{
    (void)event;
    const int first = firstVisibleRow();
    const int last = lastVisibleRow();
    QPainter painter(viewport());
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    if (selectedRow_ >= first && selectedRow_ <= last && selectedRow_ >= 0)
        painter.fillRect(rectOfRow(selectedRow_), palette().brush(group, QPalette::Highlight));
    for (auto it = alsoSelected_.lower_bound(first); it != alsoSelected_.end() && *it <= last; ++it)
        painter.fillRect(rectOfRow(*it), palette().brush(group, QPalette::Highlight));
}

// Loads on demand for const queries, hence the cast. During a layout it does nothing, so a data
// source that asks for the row count while answering gets the current value instead of a
// recursion.
void TableView::ensureLoaded() const
{
    if (reloadPending_ && !inLayout_)
        const_cast<TableView*>(this)->layoutCells();
}

// The one entry to layout. Each round applies a pending reload and then places cells; a request
// made meanwhile repeats the round, for at most eight rounds in a row.
void TableView::layoutCells()
{
    if (inLayout_) {
        relayoutPending_ = true;
        return;
    }
    inLayout_ = true;
    int restarts = 0;
    do {
        relayoutPending_ = false;
        applyPendingReload();
        // The reload's own scroll bar changes are covered by the pass below.
        relayoutPending_ = false;
        layoutPass();
    } while (relayoutPending_ && ++restarts < kMaximumLayoutRestarts);
    inLayout_ = false;

    if (relayoutPending_) {
        // The remaining work runs from the event loop; with the table as context object, the timer
        // is dropped if the table is destroyed first.
        QTimer::singleShot(0, this, [this] { layoutCells(); });
        relayoutPending_ = false;
    }
    // Reported only now, with the layout over and its flag cleared, so that the delegate finds the
    // new rows and may itself reload or select.
    if (selectionLost_) {
        selectionLost_ = false;
        if (selectedRow_ >= rowCount_)
            changeSelection(-1);
        else
            setSelection(selectedRow_, {});
    }
}

void TableView::applyPendingReload()
{
    if (!reloadPending_)
        return;
    reloadPending_ = false;
    adoptInterfaceFileCells();
    // Walks a copy, because releaseCell() may call forget(), which erases entries from visible_.
    for (const auto& entry : std::map<int, QWidget*>(visible_))
        releaseCell(entry.second);
    visible_.clear();

    rowCount_ = dataSource_ ? std::max(0, dataSource_->numberOfRowsInTableView(this)) : 0;
    // New data: rows chosen beside the lead one no longer mean the same
    // entries, so only the lead row stays.
    if (!alsoSelected_.empty())
        selectionLost_ = true;
    // A selected row that is gone is reported once the cells are back.
    if (selectedRow_ >= rowCount_)
        selectionLost_ = true;
    updateScrollBars();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent change(this, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&change);
    }
}

void TableView::layoutPass()
{
    const int first = firstVisibleRow();
    const int last = lastVisibleRow();

    for (auto it = visible_.begin(); it != visible_.end();) {
        if (first < 0 || it->first < first || it->first > last) {
            releaseCell(it->second);
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }

    if (first >= 0 && dataSource_) {
        // Rows that already have a cell are skipped, so scrolling by one row asks the data source
        // only for the row that came into view.
        for (int row = first; row <= last; ++row) {
            if (visible_.count(row))
                continue;
            QWidget* cell = dataSource_->viewForTableColumn(this, 0, row);
            if (relayoutPending_ || reloadPending_ || !dataSource_) {
                // The data source reloaded or went away while answering;
                // the cell it gave is for a table that no longer exists.
                if (cell && rowForView(cell) < 0)
                    releaseCell(cell);
                // Ends the pass early and leaves handedOut_ as it is; the next full pass clears
                // it.
                return;
            }
            placeCell(cell, row);
        }
    }

    // Cells kept from the previous pass also need this, since their rows move when the scroll
    // position or the row height changes.
    for (const auto& [row, cell] : visible_)
        cell->setGeometry(rectOfRow(row));

    // Cells handed out but not given back as a row's cell return to the pool,
    // unless someone else has taken them.
    std::vector<QWidget*> unused;
    unused.swap(handedOut_);
    for (QWidget* cell : unused) {
        if (rowForView(cell) >= 0)
            continue;
        if (cell->parentWidget() == viewport())
            releaseCell(cell);
        else
            forget(cell);
    }
}

// Makes a cell the widget of a row. A null cell, or one already shown in another row, leaves the
// row empty, and later layout passes ask for it again.
void TableView::placeCell(QWidget* cell, int row)
{
    if (!cell)
        return;
    const int shownAt = rowForView(cell);
    if (shownAt >= 0) {
        qWarning("TableView: the cell for row %d is already the cell of row %d", row, shownAt);
        return;
    }
    // The data source may return a cell it kept itself instead of one just handed out, so it is
    // taken out of the pools too; otherwise it could be reused while on screen.
    handedOut_.erase(std::remove(handedOut_.begin(), handedOut_.end(), cell), handedOut_.end());
    for (auto& pool : pools_)
        pool.erase(std::remove_if(pool.begin(), pool.end(),
                       [cell](const TableCellView* pooled) { return pooled == cell; }),
            pool.end());
    if (cell->parentWidget() != viewport())
        cell->setParent(viewport());
    track(cell);
    visible_[row] = cell;
    cell->setGeometry(rectOfRow(row));
    cell->show();
}

// Pools a cell under its identifier, or deletes it when it has none or the pool is full. Deletion
// is deferred, since the cell may be in the middle of handling an event.
void TableView::releaseCell(QWidget* cell)
{
    // Whatever the table was given it owns, also when it is not kept.
    cell->hide();
    if (cell->parentWidget() != viewport())
        cell->setParent(viewport());
    auto* tableCell = qobject_cast<TableCellView*>(cell);
    const QString identifier = tableCell ? tableCell->identifier() : QString();
    if (identifier.isEmpty() || int(pools_[identifier].size()) >= poolCapacity()) {
        forget(cell);
        cell->deleteLater();
        return;
    }
    track(cell);
    std::vector<TableCellView*>& pool = pools_[identifier];
    // A cell released in an interrupted pass is still in handedOut_ and is released again by the
    // next one; the check keeps it from being pooled twice.
    if (std::find(pool.begin(), pool.end(), tableCell) == pool.end())
        pool.push_back(tableCell);
}

void TableView::track(QWidget* cell)
{
    if (tracked_.contains(cell))
        return;
    tracked_.insert(cell, connect(cell, &QObject::destroyed, this, [this](QObject* gone) { forget(gone); }));
}

// Removes a cell from every place that holds its pointer. It also runs from the destroyed signal,
// when the derived parts of the cell are gone, so the pointer is compared and never used as a
// cell.
void TableView::forget(QObject* cell)
{
    const auto found = tracked_.find(cell);
    if (found != tracked_.end()) {
        disconnect(*found);
        tracked_.erase(found);
    }
    for (auto it = visible_.begin(); it != visible_.end(); ++it) {
        if (it->second == cell) {
            visible_.erase(it);
            break;
        }
    }
    for (auto& pool : pools_) {
        pool.erase(std::remove_if(pool.begin(), pool.end(),
                       [cell](const TableCellView* pooled) { return pooled == cell; }),
            pool.end());
    }
    handedOut_.erase(std::remove(handedOut_.begin(), handedOut_.end(), cell), handedOut_.end());
}

void TableView::adoptInterfaceFileCells()
{
    if (!adoptPending_)
        return;
    adoptPending_ = false;
    // An interface file may have put its cells in the table itself or in its viewport. Both are
    // searched, direct children only, so a cell nested inside another widget stays where it is.
    for (QWidget* holder : {static_cast<QWidget*>(this), viewport()}) {
        const QList<TableCellView*> cells = holder->findChildren<TableCellView*>(Qt::FindDirectChildrenOnly);
        for (TableCellView* cell : cells) {
            if (tracked_.contains(cell) || cell->identifier().isEmpty())
                continue;
            cell->hide();
            cell->setParent(viewport());
            track(cell);
            pools_[cell->identifier()].push_back(cell);
        }
    }
}

void TableView::changeSelection(int row)
{
    setSelection(row, {});
}

// Every change of selection ends here. The lead row is never among the others, and without a lead
// there are no others. The row is not checked against the row count, so callers must do that.
void TableView::setSelection(int row, std::set<int> others)
{
    if (row >= 0)
        others.erase(row);
    else
        others.clear();
    // An unchanged selection notifies nobody, which also ends the loop when a delegate selects the
    // same row again from its callback.
    if (row == selectedRow_ && others == alsoSelected_)
        return;
    alsoSelected_ = std::move(others);
    selectedRow_ = row;
    viewport()->update();
    if (QAccessible::isActive()) {
        if (QWidget* cell = viewAtRow(row)) {
            QAccessibleEvent selection(cell, QAccessible::Selection);
            QAccessible::updateAccessibility(&selection);
            if (hasFocus()) {
                QAccessibleEvent focus(cell, QAccessible::Focus);
                QAccessible::updateAccessibility(&focus);
            }
        }
    }
    // The delegate may destroy the table in its callback; the guard then turns null and the signal
    // is not emitted.
    const QPointer<TableView> guard(this);
    if (delegate_)
        delegate_->tableViewSelectionDidChange(this);
    if (guard)
        emit selectionDidChange();
}

// Returns whether the key was a navigation key, even if the selection did not move. An empty table
// still takes these keys, so they do not reach the parent.
bool TableView::navigate(int key)
{
    if (rowCount_ <= 0)
        return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown
            || key == Qt::Key_Home || key == Qt::Key_End;
    const int current = selectedRow_;
    const int last = rowCount_ - 1;
    int target;
    switch (key) {
    case Qt::Key_Up:
        target = current < 0 ? 0 : current - 1;
        break;
    case Qt::Key_Down:
        target = current < 0 ? 0 : current + 1;
        break;
    case Qt::Key_PageUp:
        target = current < 0 ? 0 : current - rowsPerPage();
        break;
    case Qt::Key_PageDown:
        // Added in 64 bits and limited to the last row before narrowing: in 10 rows with 5 to a
        // page, going down from row 8 gives 13, cut to row 9.
        target = current < 0 ? 0 : int(std::min<int64_t>(int64_t(current) + rowsPerPage(), last));
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = last;
        break;
    default:
        return false;
    }
    target = std::clamp(target, 0, last);
    // Shift selects from the anchor to the target: anchor 4 and target 2 collect {2, 3, 4}, from
    // which setSelection() takes out 2 as the lead. The anchor stays, so the next Shift step grows
    // or shrinks the same range.
    if (extendByKey_ && current >= 0) {
        const int from = anchorRow_ >= 0 && anchorRow_ < rowCount_ ? anchorRow_ : current;
        std::set<int> range;
        for (int r = std::min(from, target); r <= std::max(from, target); ++r)
            range.insert(r);
        setSelection(target, std::move(range));
        anchorRow_ = from;
    } else {
        changeSelection(target);
        anchorRow_ = target;
    }
    scrollRowToVisible(target);
    return true;
}

void TableView::typeSelect(const QString& text)
{
    // Leading blanks start no search: the space bar is left to the delegate.
    if (searchString_.isEmpty() && text.trimmed().isEmpty())
        return;
    searchString_ += text;
    searchTimer_.start();
    // Searches from the first row each time, not from the selection. Typing "a" and then "b" in
    // time looks for "ab"; without a match the selection stays and the text is kept.
    for (int row = 0; row < rowCount_; ++row) {
        if (typeSelectText(row).startsWith(searchString_, Qt::CaseInsensitive)) {
            changeSelection(row);
            scrollRowToVisible(row);
            return;
        }
    }
}

QString TableView::typeSelectText(int row) const
{
    if (delegate_) {
        const QString text = delegate_->typeSelectStringForRow(const_cast<TableView*>(this), row);
        // A null string means the delegate leaves the answer to the cell; an empty one is an
        // answer and matches no search.
        if (!text.isNull())
            return text;
    }
    // Without a text from the delegate, only rows that have a cell on screen can be found.
    if (const auto* cell = qobject_cast<const TableCellView*>(viewAtRow(row))) {
        const QStringList texts = cell->labelTexts();
        return texts.isEmpty() ? QString() : texts.first();
    }
    return QString();
}

void TableView::updateScrollBars()
{
    const int64_t content = int64_t(rowCount_) * rowHeight_;
    const int64_t maximum = std::max<int64_t>(0, content - viewport()->height());
    // The scroll bar holds an int. 200,000,000 rows of 20 pixels make 4,000,000,000 pixels, more
    // than INT_MAX, so the bar then counts rows instead of pixels. The unit is set before the
    // range, because a changed range can move the bar and start a layout that reads it.
    scrollUnit_ = maximum > INT_MAX ? rowHeight_ : 1;
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(int(std::max<int64_t>(1, rowHeight_ / scrollUnit_)));
    bar->setPageStep(int(std::max<int64_t>(1, viewport()->height() / scrollUnit_)));
    // Rounded up so that the end of the content stays reachable when the bar counts whole rows;
    // topPixel() cuts off the excess.
    bar->setRange(0, int((maximum + scrollUnit_ - 1) / scrollUnit_));
}

int64_t TableView::maximumTopPixel() const
{
    return std::max<int64_t>(0, int64_t(rowCount_) * rowHeight_ - viewport()->height());
}

int64_t TableView::topPixel() const
{
    return std::min(int64_t(verticalScrollBar()->value()) * scrollUnit_, maximumTopPixel());
}

void TableView::setTopPixel(int64_t top)
{
    top = std::clamp<int64_t>(top, 0, maximumTopPixel());
    // Rounded up so that a row brought to the bottom edge is shown whole when the bar counts rows;
    // rounding down would cut off its lower part.
    verticalScrollBar()->setValue(int((top + scrollUnit_ - 1) / scrollUnit_));
}

int TableView::rowsPerPage() const
{
    return std::max(1, viewport()->height() / rowHeight_);
}

int TableView::poolCapacity() const
{
    // Enough for a full screen of cells with a partly visible row at both ends: 110 pixels of
    // 20-pixel rows give 5 per page, yet scrolled to pixel 15 they show rows 0 to 6, which is 7.
    return rowsPerPage() + 2;
}
