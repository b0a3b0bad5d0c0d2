// What assistive technology sees of a TableView: a table whose cells on
// screen carry their labels' texts and the selection.

#include "platform/TableCellView.h"
#include "platform/TableView.h"
#include "platform/TableViewAccessible.h"
#include "tests/support/qt/LabelledRowsDataSource.h"

#include <QAccessible>
#include <QLabel>
#include <QScrollBar>

#include <gtest/gtest.h>

using vantory::test::LabelledRowsDataSource;

namespace {

// Notes the selected row as it stands during the callback, so the log also shows that the table
// has already updated its selection when it tells the delegate.
struct SelectionLog : TableViewDelegate {
    void tableViewSelectionDidChange(TableView* table) override { rows.push_back(table->selectedRow()); }
    std::vector<int> rows;
};

// A shown table together with everything it points to. The source and the log are declared before
// the table, so they are destroyed after it and its pointers to them stay valid for its whole
// life. The interface belongs to Qt's accessibility cache and is not deleted here.
struct AccessibleTable {
    explicit AccessibleTable(int rows)
        : source(rows)
    {
        source.registerCells(&table);
        table.setDataSource(&source);
        table.setDelegate(&log);
        // Without a frame and a scroll bar the viewport fills the whole 300 x 200 widget, which
        // the exact child counts rely on.
        table.setFrameShape(QFrame::NoFrame);
        table.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table.resize(300, 200);   // five rows of 40 px
        table.show();
        table.reloadData();
        iface = QAccessible::queryAccessibleInterface(&table);
    }

    // Gives null when the table has no interface, so a test can stop at an assertion instead of
    // dereferencing null.
    QAccessibleTableInterface* tableInterface() const { return iface ? iface->tableInterface() : nullptr; }

    LabelledRowsDataSource source;
    SelectionLog log;
    TableView table;
    QAccessibleInterface* iface = nullptr;
};

TEST(TableViewAccessibleTest, IsATableOfAllRowsWithTheVisibleCellsAsChildren)
{
    AccessibleTable t(1000);
    ASSERT_NE(t.iface, nullptr);
    EXPECT_EQ(t.iface->role(), QAccessible::Table);
    ASSERT_NE(t.tableInterface(), nullptr);
    EXPECT_EQ(t.tableInterface()->rowCount(), 1000);
    EXPECT_EQ(t.tableInterface()->columnCount(), 1);
    // 200 px divided by 40 px a row gives five children, although the row count above covers all
    // 1000 rows.
    ASSERT_EQ(t.iface->childCount(), 5);

    for (int i = 0; i < 5; ++i) {
        QAccessibleInterface* cell = t.iface->child(i);
        ASSERT_NE(cell, nullptr) << i;
        EXPECT_EQ(cell->role(), QAccessible::Cell);
        // One arg() call replaces both markers, so row 3 expects "Row 3 3 KB": the texts of the
        // cell's two labels joined by a space.
        EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("Row %1 %1 KB").arg(i));
        EXPECT_EQ(cell->parent(), t.iface) << "the viewport is not in the tree";
        // Child index and row are equal only while the table is scrolled to the top; after
        // scrolling, the index still starts at 0 but the row does not.
        EXPECT_EQ(t.iface->indexOfChild(cell), i);
        ASSERT_NE(cell->tableCellInterface(), nullptr);
        EXPECT_EQ(cell->tableCellInterface()->rowIndex(), i);
        EXPECT_EQ(cell->tableCellInterface()->table(), t.iface);
        EXPECT_EQ(t.tableInterface()->cellAt(i, 0), cell);
    }
    // The labels inside a cell are its children, with their own texts.
    QAccessibleInterface* first = t.iface->child(0);
    // The two child lookups below need at least two labels in the cell.
    ASSERT_GE(first->childCount(), 2);
    EXPECT_EQ(first->child(0)->text(QAccessible::Name), QStringLiteral("Row 0"));
    EXPECT_EQ(first->child(1)->text(QAccessible::Name), QStringLiteral("0 KB"));

    EXPECT_EQ(t.tableInterface()->cellAt(500, 0), nullptr) << "a row off screen has no cell";

    // After scrolling the children are the rows now on screen.
    t.table.verticalScrollBar()->setValue(40 * 500);
    // A scroll value of 40 * 500 = 20000 px puts row 500 at the top edge, so the children are rows
    // 500 to 504 and child 0 has to report row 500.
    ASSERT_EQ(t.iface->childCount(), 5);
    EXPECT_EQ(t.iface->child(0)->text(QAccessible::Name), QStringLiteral("Row 500 500 KB"));
    EXPECT_EQ(t.iface->child(0)->tableCellInterface()->rowIndex(), 500);
    EXPECT_EQ(t.tableInterface()->rowDescription(501), QStringLiteral("Row 501 501 KB"));
}

TEST(TableViewAccessibleTest, ReportsAndChangesTheSelectedRow)
{
    AccessibleTable t(10);
    EXPECT_EQ(t.tableInterface()->selectedRowCount(), 0);
    EXPECT_TRUE(t.tableInterface()->selectedRows().isEmpty());

    t.table.selectRowIndexes(2);
    EXPECT_EQ(t.tableInterface()->selectedRows(), QList<int>{2});
    EXPECT_TRUE(t.tableInterface()->isRowSelected(2));
    EXPECT_FALSE(t.tableInterface()->isRowSelected(1));
    // Five of the ten rows are on screen, so rows 1 and 2 have cells to query without any
    // scrolling.
    QAccessibleInterface* selected = t.tableInterface()->cellAt(2, 0);
    ASSERT_NE(selected, nullptr);
    EXPECT_TRUE(selected->state().selected);
    EXPECT_TRUE(selected->state().selectable);
    EXPECT_FALSE(t.tableInterface()->cellAt(1, 0)->state().selected);
    EXPECT_EQ(t.tableInterface()->selectedCells(), QList<QAccessibleInterface*>{selected});

    // A screen reader choosing a row selects it the way a click does.
    EXPECT_TRUE(t.tableInterface()->selectRow(4));
    EXPECT_EQ(t.table.selectedRow(), 4);
    // Row 2 was selected in code and row 4 through the accessible interface, and both must have
    // reached the delegate, once each and in that order.
    EXPECT_EQ(t.log.rows, (std::vector<int>{2, 4}));
    // Valid rows are 0 to 9. One past the end and a negative row are both refused with false, and
    // the selection stays on row 4.
    EXPECT_FALSE(t.tableInterface()->selectRow(10));
    EXPECT_FALSE(t.tableInterface()->selectRow(-1));
    EXPECT_EQ(t.table.selectedRow(), 4);
}

TEST(TableViewAccessibleTest, ACellNamesItselfFromItsLabels)
{
    // An empty accessibleName leaves the naming to the labels, and hideSecond hides the second
    // label before the name is read.
    struct Case {
        const char* name;
        QString accessibleName;
        QStringList labels;
        bool hideSecond;
        QString expected;
    };
    const Case cases[] = {
        {"plain", {}, {"Documents", "1.20 GB"}, false, "Documents 1.20 GB"},
        {"rich-text", {}, {"<b>Music</b>", "3 KB"}, false, "Music 3 KB"},
        {"hidden-label-left-out", {}, {"Movies", "eject"}, true, "Movies"},
        {"empty-label-left-out", {}, {"", "12 KB"}, false, "12 KB"},
        {"accessible-name-wins", "Startup disk", {"Macintosh", "1 TB"}, false, "Startup disk"},
    };
    for (const Case& c : cases) {
        // A fresh cell for each case keeps labels from piling up; the labels are its children and
        // are deleted with it. It has no parent, which is why its row index is expected to be -1.
        TableCellView cell;
        for (const QString& text : c.labels)
            new QLabel(text, &cell);
        // The cell itself is not shown, so none of its labels is on screen, yet "plain" expects
        // both texts. What leaves a label out is being hidden explicitly, not merely being
        // invisible.
        if (c.hideSecond)
            cell.findChildren<QLabel*>().at(1)->hide();
        cell.setAccessibleName(c.accessibleName);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&cell);
        ASSERT_NE(iface, nullptr) << c.name;
        // The rich-text case expects "Music 3 KB", so the markup must be stripped from the label's
        // text before it goes into the name.
        EXPECT_EQ(iface->text(QAccessible::Name), c.expected) << c.name;
        EXPECT_EQ(iface->tableCellInterface()->rowIndex(), -1) << c.name << ": not in a table";
    }
}

} // namespace
