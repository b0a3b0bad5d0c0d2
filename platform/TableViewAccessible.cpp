// What screen readers see of a TableView and of its cells.

#include "platform/TableViewAccessible.h"

#include "platform/TableCellView.h"
#include "platform/TableView.h"

#include <QScrollBar>

namespace {

// Answers screen readers by asking the live TableView on each call, so no copy of its rows or
// selection has to be kept in step. Qt passes an object to the factory, which wraps a table or a
// cell in the matching interface. A table offers the cell widgets on screen as its children, while
// row counts and selected rows also cover rows scrolled out of view, which have no cell to hand
// out. A cell finds its table through its parent widgets and takes its row and state from there.
QAccessibleInterface* tableViewAccessibleFactory(const QString& className, QObject* object)
{
    // Qt tries an object's own class name first and then those of its base classes, so a subclass
    // of TableView gets here under the base name.
    if (className == QLatin1String("TableView")) {
        if (auto* table = qobject_cast<TableView*>(object))
            return new TableViewAccessible(table);
    }
    if (className == QLatin1String("TableCellView")) {
        if (auto* cell = qobject_cast<TableCellView*>(object))
            return new TableCellViewAccessible(cell);
    }
    // Null tells Qt that this factory does not serve the class, and the search goes on.
    return nullptr;
}

} // namespace

TableViewAccessible::TableViewAccessible(TableView* table)
    : QAccessibleWidget(table, QAccessible::Table)
{
}

void TableViewAccessible::installFactory()
{
    // The initializer of a local static runs once, so later calls skip the registration.
    static const bool installed = [] {
        QAccessible::installFactory(tableViewAccessibleFactory);
        return true;
    }();
    (void)installed;
}

TableView* TableViewAccessible::table() const
{
    return static_cast<TableView*>(widget());
}

void* TableViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Qt casts the returned void pointer straight back to the table interface. The cast to that
    // base must therefore come first, because with two base classes its address can differ from
    // this.
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

int TableViewAccessible::childCount() const
{
    return int(table()->visibleViews().size());
}

QAccessibleInterface* TableViewAccessible::child(int index) const
{
    const std::vector<QWidget*> views = table()->visibleViews();
    if (index < 0 || index >= int(views.size()))
        return nullptr;
    // The index counts cells on screen, not rows: with cells for rows 5 to 9 showing, child 2 is
    // the cell of row 7.
    return QAccessible::queryAccessibleInterface(views[std::size_t(index)]);
}

int TableViewAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (!child)
        return -1;
    const std::vector<QWidget*> views = table()->visibleViews();
    for (std::size_t i = 0; i < views.size(); ++i) {
        if (views[i] == child->object())
            return int(i);
    }
    return -1;
}

QAccessible::State TableViewAccessible::state() const
{
    QAccessible::State st = QAccessibleWidget::state();
    st.focusable = true;
    return st;
}

QAccessibleInterface* TableViewAccessible::cellAt(int row, int column) const
{
    if (column != 0)
        return nullptr;
    // A row that exists but is scrolled away has no widget, so callers must expect null for it.
    QWidget* view = table()->viewAtRow(row);
    return view ? QAccessible::queryAccessibleInterface(view) : nullptr;
}

int TableViewAccessible::selectedCellCount() const
{
    return table()->selectedRow() >= 0 ? 1 : 0;
}

QList<QAccessibleInterface*> TableViewAccessible::selectedCells() const
{
    if (QAccessibleInterface* cell = cellAt(table()->selectedRow(), 0))
        return {cell};
    return {};
}

QString TableViewAccessible::columnDescription(int column) const
{
    (void)column;
    return QString();
}

QString TableViewAccessible::rowDescription(int row) const
{
    if (QAccessibleInterface* cell = cellAt(row, 0))
        return cell->text(QAccessible::Name);
    return QString();
}

int TableViewAccessible::selectedRowCount() const
{
    return static_cast<int>(table()->selectedRowIndexes().size());
}

int TableViewAccessible::rowCount() const
{
    return table()->numberOfRows();
}

QList<int> TableViewAccessible::selectedRows() const
{
    const std::vector<int> rows = table()->selectedRowIndexes();
    return QList<int>(rows.begin(), rows.end());
}

bool TableViewAccessible::isColumnSelected(int column) const
{
    // With one column, the column is selected when a row is.
    return column == 0 && table()->selectedRow() >= 0;
}

bool TableViewAccessible::isRowSelected(int row) const
{
    // The table marks "no selection" with row -1 and compares for equality, so without the lower
    // bound row -1 would count as selected in an empty selection.
    return row >= 0 && table()->isRowSelected(row);
}

bool TableViewAccessible::selectRow(int row)
{
    if (row < 0 || row >= table()->numberOfRows())
        return false;
    table()->selectRowIndexes(row, false);
    // selectRowIndexes returns nothing, so success is read back from the table; a row that was
    // already selected also gives true.
    return table()->selectedRow() == row;
}

bool TableViewAccessible::selectColumn(int column)
{
    (void)column;
    return false;
}

bool TableViewAccessible::unselectRow(int row)
{
    if (!isRowSelected(row))
        return false;
    table()->deselectAll();
    return true;
}

TableCellViewAccessible::TableCellViewAccessible(TableCellView* cell)
    : QAccessibleWidget(cell, QAccessible::Cell)
{
}

TableCellView* TableCellViewAccessible::cell() const
{
    return static_cast<TableCellView*>(widget());
}

TableView* TableCellViewAccessible::owningTable() const
{
    QWidget* viewport = cell()->parentWidget();
    auto* table = viewport ? qobject_cast<TableView*>(viewport->parentWidget()) : nullptr;
    // Being under a table's viewport does not prove that a cell stands for a row. The table must
    // also find it among its cells on screen, or the cell is treated as belonging to no table.
    return table && table->rowForView(cell()) >= 0 ? table : nullptr;
}

void* TableCellViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* TableCellViewAccessible::parent() const
{
    // The viewport between the table and its cells is left out of the tree.
    if (TableView* table = owningTable())
        return QAccessible::queryAccessibleInterface(table);
    return QAccessibleWidget::parent();
}

QString TableCellViewAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name) {
        const QString name = cell()->accessibleName();
        // A name set on the widget wins; otherwise labels "Inbox" and "3" are read as "Inbox 3".
        return name.isEmpty() ? cell()->labelTexts().join(QLatin1Char(' ')) : name;
    }
    return QAccessibleWidget::text(t);
}

QAccessible::State TableCellViewAccessible::state() const
{
    QAccessible::State st = QAccessibleWidget::state();
    if (TableView* table = owningTable()) {
        st.selectable = true;
        st.selected = isSelected();
        // Focus is tested on the table, not on the cell widget, so a selected cell loses this
        // state when the table loses focus.
        st.focused = st.selected && table->hasFocus();
    }
    return st;
}

bool TableCellViewAccessible::isSelected() const
{
    TableView* table = owningTable();
    return table && table->selectedRow() >= 0 && table->rowForView(cell()) == table->selectedRow();
}

int TableCellViewAccessible::rowIndex() const
{
    TableView* table = owningTable();
    return table ? table->rowForView(cell()) : -1;
}

QAccessibleInterface* TableCellViewAccessible::table() const
{
    TableView* table = owningTable();
    return table ? QAccessible::queryAccessibleInterface(table) : nullptr;
}
