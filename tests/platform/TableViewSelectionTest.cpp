// Several rows chosen at once: Ctrl+click, Shift+click and Shift with the
// arrows in a table that allows it, one row in a table that does not, and
// a reload keeping only the row the keys move from.

#include "platform/TableView.h"

#include "tests/support/qt/LabelledRowsDataSource.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

using vantory::test::LabelledRowsDataSource;
using Rows = std::vector<int>;

struct CountingDelegate : TableViewDelegate {
    void tableViewSelectionDidChange(TableView* table) override { seen.push_back(table->selectedRowIndexes()); }
    std::vector<Rows> seen;
};

struct Table {
    explicit Table(int rows, bool several) : source(rows)
    {
        source.registerCells(&table);
        table.setDataSource(&source);
        table.setDelegate(&delegate);
        table.setAllowsMultipleSelection(several);
        table.setFrameShape(QFrame::NoFrame);
        table.resize(400, 400);
        table.show();
    }
    void click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(table.viewport(), Qt::LeftButton, modifiers, QPoint(10, row * table.rowHeight() + 5));
    }
    LabelledRowsDataSource source;
    CountingDelegate delegate;
    TableView table;
};

TEST(TableViewSelection, CtrlAndShiftChooseSeveralRows)
{
    Table t(8, true);
    t.click(1);
    t.click(3, Qt::ControlModifier);
    t.click(5, Qt::ControlModifier);
    EXPECT_EQ(t.table.selectedRowIndexes(), (Rows{1, 3, 5}));
    EXPECT_EQ(t.table.selectedRow(), 5);
    // Ctrl on a chosen row takes it out.
    t.click(3, Qt::ControlModifier);
    EXPECT_EQ(t.table.selectedRowIndexes(), (Rows{1, 5}));
    // Shift: the range from the last row clicked (3, even taken out), in
    // place of what was chosen.
    t.click(2, Qt::ShiftModifier);
    EXPECT_EQ(t.table.selectedRowIndexes(), (Rows{2, 3}));
    t.click(7, Qt::ShiftModifier);
    EXPECT_EQ(t.table.selectedRowIndexes(), (Rows{3, 4, 5, 6, 7}));
    // Shift with the arrows moves the end of the range from the same anchor.
    QTest::keyClick(&t.table, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(t.table.selectedRowIndexes(), (Rows{3, 4, 5, 6}));
    EXPECT_EQ(t.table.selectedRow(), 6);
    // A plain click or arrow: one row again.
    QTest::keyClick(&t.table, Qt::Key_Down);
    EXPECT_EQ(t.table.selectedRowIndexes(), (Rows{7}));
    t.click(0, Qt::ControlModifier);
    t.click(4);
    EXPECT_EQ(t.table.selectedRowIndexes(), (Rows{4}));
    EXPECT_EQ(t.delegate.seen.back(), (Rows{4}));
    EXPECT_TRUE(t.table.isRowSelected(4));
    EXPECT_FALSE(t.table.isRowSelected(0));
}

TEST(TableViewSelection, ATableOfOneSelectionIgnoresTheModifiers)
{
    Table t(5, false);
    t.click(1);
    t.click(3, Qt::ControlModifier);
    t.click(4, Qt::ShiftModifier);
    EXPECT_EQ(t.table.selectedRowIndexes(), (Rows{4}));
    t.table.selectRowIndexes(2, true);
    EXPECT_EQ(t.table.selectedRowIndexes(), (Rows{2}));
}

TEST(TableViewSelection, AReloadKeepsOnlyTheLeadRowAndSaysSo)
{
    Table t(6, true);
    t.click(1);
    t.table.selectRowIndexes(4, true);
    EXPECT_EQ(t.table.selectedRowIndexes(), (Rows{1, 4}));
    t.source.setRowCount(3);
    t.table.reloadData();
    t.table.numberOfRows();
    EXPECT_EQ(t.table.selectedRowIndexes(), Rows{});
    t.table.selectRowIndexes(0);
    t.table.selectRowIndexes(2, true);
    t.table.reloadData();
    t.table.numberOfRows();
    EXPECT_EQ(t.table.selectedRowIndexes(), (Rows{2}));
    EXPECT_EQ(t.delegate.seen.back(), (Rows{2}));
}

} // namespace
