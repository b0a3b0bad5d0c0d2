// What screen readers see of a TableView: a table of one column whose cells
// are the cell widgets on screen, each named by the texts of its labels.
#pragma once

#include <QAccessibleWidget>

class TableCellView;
class TableView;

// Main thread only; the interfaces are made and cached by QAccessible.
class TableViewAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TableViewAccessible(TableView* table);

    // Registers the factory that gives TableView and TableCellView (and their
    // subclasses) these interfaces; safe to call any number of times.
    static void installFactory();

    TableView* table() const;

    void* interface_cast(QAccessible::InterfaceType type) override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessible::State state() const override;

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override { return 1; }
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int row) override;
    bool unselectColumn(int column) override { (void)column; return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override { (void)event; }
};

// A cell widget inside a TableView; outside one (pooled, or never placed) it
// answers as a cell of no row.
class TableCellViewAccessible : public QAccessibleWidget, public QAccessibleTableCellInterface {
public:
    explicit TableCellViewAccessible(TableCellView* cell);

    TableCellView* cell() const;

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessibleInterface* parent() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override;
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

private:
    TableView* owningTable() const;
};
