// TableView: cells only for the rows on screen and their reuse, reloading,
// selection by click, keys and code, the type-select hook, and cell making.

#include "platform/TableCellView.h"
#include "platform/TableView.h"
#include "tests/support/qt/LabelledRowsDataSource.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

using vantory::test::LabelledCell;
using vantory::test::LabelledRowsDataSource;

namespace {

// Writes down what the table tells and asks its delegate, so that a test can compare the whole
// sequence and notice a report too many as well as a missing one. The answer given to the
// type-select question can be switched by the test.
struct RecordingDelegate : TableViewDelegate {
    // Records -1 when the selection was lost, as after a reload with fewer rows.
    void tableViewSelectionDidChange(TableView* table) override { selections.push_back(table->selectedRow()); }
    bool shouldTypeSelectForEvent(TableView* table, QKeyEvent* event, const QString& search) override
    {
        keys.push_back(event->key());
        searches.push_back(search);
        // Taken at the moment of the question, which lets a test prove that the hook runs before
        // the key has moved the selection.
        selectedWhenAsked.push_back(table->selectedRow());
        return answer;
    }

    // With false the table must leave the key out of its type-select.
    bool answer = true;
    std::vector<int> selections;
    std::vector<int> keys;
    std::vector<QString> searches;
    std::vector<int> selectedWhenAsked;
};

// A shown table whose viewport is exactly 400 x 400 px: ten rows of 40 px.
struct Table {
    explicit Table(int rows)
        : source(rows)
    {
        source.registerCells(&table);
        table.setDataSource(&source);
        table.setDelegate(&delegate);
        // Always shown, so the viewport keeps its width whether or not the rows fill it. The bar's
        // own width is added to the 400 px in the resize below.
        table.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // A frame would take its width from the viewport and upset the exact pixel positions the
        // tests expect.
        table.setFrameShape(QFrame::NoFrame);
        table.resize(400 + table.verticalScrollBar()->sizeHint().width(), 400);
        // Showing the table loads it: no reloadData() needed.
        table.show();
    }

    int liveCells()
    {
        // Cells given to deleteLater() stay children of the viewport until this event is
        // delivered, and would be counted as alive without it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Finds hidden children as well as shown ones, so cells waiting for reuse under the
        // viewport are counted too.
        return int(table.viewport()->findChildren<TableCellView*>().size());
    }

    QString nameShownAt(int row)
    {
        // A row with no cell gives a null pointer, which the cast passes on, so the caller gets an
        // empty string instead of a crash.
        auto* cell = dynamic_cast<LabelledCell*>(table.viewAtRow(row));
        return cell ? cell->name->text() : QString();
    }

    void press(int key, const QString& text = QString())
    {
        QTest::keyClick(&table, Qt::Key(key), Qt::NoModifier);
        (void)text;
    }

    // The source and the delegate are declared before the table, so the table is destroyed first,
    // while both still exist.
    LabelledRowsDataSource source;
    RecordingDelegate delegate;
    TableView table;
};

TEST(TableViewTest, AMillionRowsKeepOnlyTheVisibleCellsWhileScrolling)
{
    Table t(1'000'000);
    ASSERT_EQ(t.table.viewport()->height(), 400);
    EXPECT_EQ(t.table.firstVisibleRow(), 0);
    EXPECT_EQ(t.table.lastVisibleRow(), 9);

    QScrollBar* bar = t.table.verticalScrollBar();
    // 1,000,000 rows of 40 px less the 400 px on screen make 39,999,600, which still fits an int,
    // so the bar counts single pixels.
    ASSERT_EQ(bar->maximum(), 1'000'000 * 40 - 400);
    int mostCells = 0;
    // Page-sized and single-row steps over the whole range, then a jump to the end.
    const int steps = 2000;
    for (int i = 0; i <= steps; ++i) {
        // The product reaches about 80,000,000,000, too much for an int, hence the 64-bit step.
        // Each step moves about 500 rows, so no row stays on screen from one step to the next.
        bar->setValue(int(int64_t(bar->maximum()) * i / steps));
        if (i % 100 == 0) {
            // Moves by +47 and -33 px in turn, a net 14 px for each pair. This goes back and forth
            // over row edges and stops at offsets where rows are cut off at the top and bottom.
            for (int j = 0; j < 25; ++j)
                bar->setValue(bar->value() + 40 - 40 * (j % 2) * 2 + 7);
        }
        mostCells = std::max(mostCells, t.liveCells());
    }
    bar->setValue(bar->maximum());

    // At an offset that is no multiple of 40, the 400 px touch 11 rows: at 20, for example, rows 0
    // to 10.
    EXPECT_LE(mostCells, 11 + 12) << "cells on screen (at most 11) plus the reuse pool";
    // Counts every cell made during the whole run, so it also fails if cells are deleted and made
    // anew while the number alive stays low.
    EXPECT_LE(t.source.cellsMade, 11 + 12);
    EXPECT_EQ(t.source.requestsOffScreen, 0);
    EXPECT_EQ(t.source.requestsOffColumn, 0);
    EXPECT_EQ(t.table.lastVisibleRow(), 999'999);
    EXPECT_EQ(t.nameShownAt(999'999), QStringLiteral("Row 999999"));
    // The last row starts at 39,999,960 px and the view at 39,999,600, which puts its top at 360.
    EXPECT_EQ(t.table.viewAtRow(999'999)->geometry(), QRect(0, 360, 400, 40));
}

TEST(TableViewTest, RowsPastTheScrollBarsPixelRangeStayReachable)
{
    // 60,000,000 rows of 40 px are more pixels than an int holds.
    Table t(60'000'000);
    // 60,000,000 * 40 is 2,400,000,000, above the int limit of 2,147,483,647. The bar cannot have
    // a value for each pixel, so the test checks rows and cell positions, not bar values.
    QScrollBar* bar = t.table.verticalScrollBar();
    bar->setValue(bar->maximum());
    EXPECT_EQ(t.table.lastVisibleRow(), 59'999'999);
    EXPECT_EQ(t.nameShownAt(59'999'999), QStringLiteral("Row 59999999"));
    // QRect::bottom() is top + height - 1, so a last row at 360 with 40 px ends at 399, the
    // viewport's lowest pixel.
    EXPECT_EQ(t.table.viewAtRow(59'999'999)->geometry().bottom(), 399);

    t.table.selectRowIndexes(30'000'000);
    // A row in the middle must be reachable exactly, even where the bar's values are coarser than
    // pixels.
    t.table.scrollRowToVisible(30'000'000);
    ASSERT_NE(t.table.viewAtRow(30'000'000), nullptr);
    QTest::keyClick(&t.table, Qt::Key_End);
    EXPECT_EQ(t.table.selectedRow(), 59'999'999);
    EXPECT_EQ(t.table.lastVisibleRow(), 59'999'999);
    QTest::keyClick(&t.table, Qt::Key_Home);
    EXPECT_EQ(t.table.firstVisibleRow(), 0);
    EXPECT_EQ(t.source.requestsOffScreen, 0);
}

TEST(TableViewTest, TheMouseWheelScrollsByWholeRows)
{
    // Cells leave wheel events to their parent, the viewport; an event sent
    // by hand does not travel up, so it goes to the viewport directly.
    Table t(1000);
    const QPoint inside(10, 50);
    // An angle delta of -120 is one notch of a common wheel, turned towards the user. The pixel
    // delta is left empty, as with a mouse that reports notches only.
    QWheelEvent wheel(QPointF(inside), QPointF(t.table.viewport()->mapToGlobal(inside)), QPoint(), QPoint(0, -120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(t.table.viewport(), &wheel);
    EXPECT_GT(t.table.firstVisibleRow(), 0) << "a notch down scrolls the table";
    // The view must come to rest with a row's edge at the top.
    EXPECT_EQ(t.table.verticalScrollBar()->value() % 40, 0);
    EXPECT_EQ(t.nameShownAt(t.table.lastVisibleRow()), QStringLiteral("Row %1").arg(t.table.lastVisibleRow()));
}

TEST(TableViewTest, AsksForVisibleRowsOnlyAndAgainOnReload)
{
    Table t(100);
    // Showing the table asked for the count exactly once, and setting the source and the delegate
    // caused no extra request.
    EXPECT_EQ(t.source.countRequests, 1);
    std::vector<int> expected{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(t.source.requestedRows, expected);
    for (int row = 0; row < 10; ++row) {
        ASSERT_NE(t.table.viewAtRow(row), nullptr) << row;
        EXPECT_EQ(t.table.viewAtRow(row)->geometry(), QRect(0, row * 40, 400, 40)) << row;
        EXPECT_TRUE(t.table.viewAtRow(row)->isVisible());
    }
    // Row 10 would start at 400 px, the first pixel below the view, so it gets no cell.
    EXPECT_EQ(t.table.viewAtRow(10), nullptr);

    // A scroll of half a row brings one more row on screen and asks for it alone.
    t.source.requestedRows.clear();
    t.table.verticalScrollBar()->setValue(20);
    EXPECT_EQ(t.source.requestedRows, std::vector<int>{10});
    // Row 0 still shows its lower half and keeps its cell, so eleven cells are in use now.
    EXPECT_EQ(t.table.viewAtRow(0)->geometry().top(), -20);

    // Reload asks for the count and for every row on screen again, with new data.
    t.source.requestedRows.clear();
    t.source.setText([](int row) { return QStringLiteral("New %1").arg(row); });
    // Changing the source does not tell the table. The count of 2 below shows that it asks again
    // only on reloadData().
    t.source.setRowCount(5);
    t.table.reloadData();
    EXPECT_EQ(t.source.countRequests, 2);
    EXPECT_EQ(t.source.requestedRows, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(t.nameShownAt(4), QStringLiteral("New 4"));
    EXPECT_EQ(t.table.viewAtRow(5), nullptr);
    // Five rows take 200 of the 400 px, so nothing is left to scroll and the earlier offset of 20
    // cannot remain.
    EXPECT_EQ(t.table.verticalScrollBar()->maximum(), 0);
    // Eleven are the ten cells of the first load and the one for row 10 after the scroll.
    EXPECT_LE(t.source.cellsMade, 11) << "a reload reuses the cells it had";

    t.source.setRowCount(0);
    t.table.reloadData();
    EXPECT_TRUE(t.table.visibleViews().empty());
    EXPECT_EQ(t.table.firstVisibleRow(), -1);
}

TEST(TableViewTest, ScrollToTopAndRowHeight)
{
    Table t(1000);
    // Scrolls only as far as needed: coming from the top, row 500 ends up as the lowest row, with
    // the offset at 501 * 40 - 400 = 19,640.
    t.table.scrollRowToVisible(500);
    EXPECT_EQ(t.table.lastVisibleRow(), 500);
    EXPECT_EQ(t.nameShownAt(500), QStringLiteral("Row 500"));
    t.table.scrollToTop();
    EXPECT_EQ(t.table.firstVisibleRow(), 0);
    EXPECT_EQ(t.nameShownAt(0), QStringLiteral("Row 0"));

    // Takes effect without a reload: 400 / 20 gives twenty rows, and the last of them starts at 19
    // * 20 = 380.
    t.table.setRowHeight(20);
    EXPECT_EQ(t.table.lastVisibleRow(), 19);
    EXPECT_EQ(t.table.viewAtRow(19)->geometry(), QRect(0, 380, 400, 20));
    EXPECT_EQ(t.table.rowAtPoint(QPoint(5, 399)), 19);
    // The point lies just outside the viewport. The answer is -1 although row 20 would continue
    // there.
    EXPECT_EQ(t.table.rowAtPoint(QPoint(5, 400)), -1);
}

TEST(TableViewTest, ClickSelectsTheRowAndTellsTheDelegate)
{
    Table t(5);
    auto* cell = dynamic_cast<LabelledCell*>(t.table.viewAtRow(2));
    ASSERT_NE(cell, nullptr);
    // Clicks the label, not the cell, so the press has to pass through both before it reaches the
    // table.
    QTest::mouseClick(cell->name, Qt::LeftButton);
    EXPECT_EQ(t.table.selectedRow(), 2);
    EXPECT_EQ(t.delegate.selections, std::vector<int>{2});

    // The same row again, and the empty space below the last row, change nothing.
    QTest::mouseClick(cell, Qt::LeftButton);
    // Five rows end at 200 px, so 350 is empty space. A click there keeps the selection and does
    // not clear it.
    QTest::mouseClick(t.table.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 350));
    EXPECT_EQ(t.table.selectedRow(), 2);
    EXPECT_EQ(t.delegate.selections, std::vector<int>{2});

    // 4 * 40 + 1 = 161 is the second pixel line of row 4, close to its upper edge.
    QTest::mouseClick(t.table.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 4 * 40 + 1));
    EXPECT_EQ(t.table.selectedRow(), 4);
    EXPECT_EQ(t.delegate.selections, (std::vector<int>{2, 4}));
}

TEST(TableViewTest, ControlsInsideCellsGetTheirClicks)
{
    Table t(0);
    struct ButtonRows : TableViewDataSource {
        int numberOfRowsInTableView(TableView*) override { return 3; }
        QWidget* viewForTableColumn(TableView*, int, int row) override
        {
            // Made without parent or identifier. The table takes the cell in, which is why
            // liveCells() finds it under the viewport later.
            auto* cell = new TableCellView;
            auto* button = new QPushButton(QStringLiteral("Eject"), cell);
            button->setGeometry(0, 0, 80, 30);
            QObject::connect(button, &QPushButton::clicked, [this, row] { clicked.push_back(row); });
            return cell;
        }
        std::vector<int> clicked;
    } rows;
    t.table.setDataSource(&rows);
    t.table.reloadData();
    QTest::mouseClick(t.table.viewAtRow(1)->findChild<QPushButton*>(), Qt::LeftButton);
    EXPECT_EQ(rows.clicked, std::vector<int>{1});
    EXPECT_EQ(t.table.selectedRow(), -1) << "a button keeps its click to itself";

    // Cells without an identifier cannot be reused and are thrown away.
    t.table.reloadData();
    // Three and not six: the cells from before the reload are deleted, not kept in the pool.
    EXPECT_EQ(t.liveCells(), 3);
}

TEST(TableViewTest, KeysMoveTheSelectionClampedAtTheEnds)
{
    // A start of -1 means that nothing is selected before the key is pressed.
    struct Case {
        const char* name;
        int start;
        int key;
        int expected;
    };
    // 100 rows, 10 rows a page.
    const Case cases[] = {
        {"down-from-none", -1, Qt::Key_Down, 0},
        {"up-from-none", -1, Qt::Key_Up, 0},
        {"down", 5, Qt::Key_Down, 6},
        {"up", 5, Qt::Key_Up, 4},
        {"up-at-top", 0, Qt::Key_Up, 0},
        {"down-at-bottom", 99, Qt::Key_Down, 99},
        {"page-down", 0, Qt::Key_PageDown, 10},
        {"page-down-near-end", 95, Qt::Key_PageDown, 99},
        {"page-up", 25, Qt::Key_PageUp, 15},
        {"page-up-near-top", 5, Qt::Key_PageUp, 0},
        {"home", 50, Qt::Key_Home, 0},
        {"end", 3, Qt::Key_End, 99},
        {"end-at-end", 99, Qt::Key_End, 99},
    };
    for (const Case& c : cases) {
        // A new table for each case, so neither scroll position nor selection carries over from
        // the one before.
        Table t(100);
        if (c.start >= 0)
            t.table.selectRowIndexes(c.start);
        // Selecting the start row in code is reported as well, and must not count as an effect of
        // the key.
        t.delegate.selections.clear();
        QTest::keyClick(&t.table, Qt::Key(c.key));
        EXPECT_EQ(t.table.selectedRow(), c.expected) << c.name;
        EXPECT_GE(c.expected, t.table.firstVisibleRow()) << c.name << ": the new row is scrolled into view";
        EXPECT_LE(c.expected, t.table.lastVisibleRow()) << c.name;
        // A key that cannot move the selection must not report it either: Up on row 0 expects no
        // entry, while Page Down on 95 aims at 105, stops at 99 and expects that one entry.
        const std::vector<int> told = c.expected == c.start ? std::vector<int>{} : std::vector<int>{c.expected};
        EXPECT_EQ(t.delegate.selections, told) << c.name;
    }
}

TEST(TableViewTest, SelectingInCodeTellsTheDelegateLikeAClick)
{
    Table t(10);
    // Besides calling the delegate, the table emits a signal, and one change must give one of
    // each.
    QSignalSpy changed(&t.table, &TableView::selectionDidChange);
    t.table.selectRowIndexes(3, false);
    EXPECT_EQ(t.table.selectedRow(), 3);
    EXPECT_EQ(t.delegate.selections, std::vector<int>{3});
    EXPECT_EQ(changed.count(), 1);

    t.table.selectRowIndexes(3, false);
    // With ten rows, 10 is the first index past the end. The -1 in the next call does not work as
    // a way to clear the selection.
    t.table.selectRowIndexes(10, false);
    t.table.selectRowIndexes(-1, false);
    EXPECT_EQ(t.table.selectedRow(), 3) << "the same row or a row outside the table changes nothing";
    EXPECT_EQ(t.delegate.selections, std::vector<int>{3});

    // The selection survives a reload while its row exists, and is dropped
    // (and reported) when it does not.
    t.table.reloadData();
    EXPECT_EQ(t.table.selectedRow(), 3);
    t.source.setRowCount(2);
    t.table.reloadData();
    EXPECT_EQ(t.table.selectedRow(), -1);
    // Only two entries: the first reload, with row 3 still there, reported nothing, and the loss
    // of the row was reported once as -1.
    EXPECT_EQ(t.delegate.selections, (std::vector<int>{3, -1}));
}

TEST(TableViewTest, SelectingBeforeTheFirstLayoutLoadsTheRowsFirst)
{
    // A controller sets itself as data source and selects row 0 straight away,
    // before the table was ever shown or reloaded.
    LabelledRowsDataSource source(4);
    RecordingDelegate delegate;
    TableView table;
    table.setDataSource(&source);
    table.setDelegate(&delegate);
    // The table has not asked for its row count yet. It must do so here, or row 0 would be refused
    // as outside an empty table.
    table.selectRowIndexes(0, false);
    EXPECT_EQ(table.selectedRow(), 0);
    EXPECT_EQ(delegate.selections, std::vector<int>{0});
    // The selection itself caused this single request, as nothing else has loaded the table.
    EXPECT_EQ(source.countRequests, 1);
}

TEST(TableViewTest, TheTypeSelectHookSeesEveryKeyFirst)
{
    Table t(30);
    t.source.setText([](int row) { return row == 17 ? QStringLiteral("Photos") : QStringLiteral("Row %1").arg(row); });
    t.table.reloadData();
    t.table.selectRowIndexes(3);

    QTest::keyClick(&t.table, Qt::Key_Space);
    ASSERT_EQ(t.delegate.keys, std::vector<int>{Qt::Key_Space});
    // The search text passed to the hook is what was typed before the current key, here nothing.
    EXPECT_EQ(t.delegate.searches.front(), QString());
    EXPECT_EQ(t.table.selectedRow(), 3) << "a space with nothing typed selects nothing";

    QTest::keyClick(&t.table, Qt::Key_Down);
    EXPECT_EQ(t.delegate.keys.back(), Qt::Key_Down);
    // The hook saw row 3, and only then did the table act on the key and move to row 4.
    EXPECT_EQ(t.delegate.selectedWhenAsked.back(), 3) << "asked before the table moved";
    EXPECT_EQ(t.table.selectedRow(), 4);

    // Type-select on the texts of the cells on screen, case-insensitive.
    QTest::keyClicks(&t.table, QStringLiteral("row 8"));
    EXPECT_EQ(t.table.selectedRow(), 8);
    // When the 8 was pressed, the text so far was "row ", including the space. A space therefore
    // counts as text once something has been typed, unlike the lone space above.
    EXPECT_EQ(t.delegate.searches.back(), QStringLiteral("row "));

    // Off screen it needs the delegate's text; with a "no" it does nothing.
    struct Texts : RecordingDelegate {
        // Gives the text of a row that has no cell on screen, which the table cannot read for
        // itself.
        QString typeSelectStringForRow(TableView*, int row) override
        {
            return row == 17 ? QStringLiteral("Photos") : QStringLiteral("Row %1").arg(row);
        }
    } texts;
    t.table.setDelegate(&texts);
    t.table.scrollToTop();
    texts.answer = false;
    // Waits until the time allowed between keys has passed, so that "ph" starts a new search and
    // is not added to "row 8".
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    QTest::keyClicks(&t.table, QStringLiteral("ph"));
    EXPECT_EQ(t.table.selectedRow(), 8);
    texts.answer = true;
    // Typed with no pause after the refused "ph". The refused letters must not have been kept, or
    // the search would now be "phph" and match nothing.
    QTest::keyClicks(&t.table, QStringLiteral("ph"));
    EXPECT_EQ(t.table.selectedRow(), 17);
    // Row 17 was below the ten rows shown after scrollToTop(), so the match must also be scrolled
    // into view.
    EXPECT_LE(t.table.firstVisibleRow(), 17);
    EXPECT_GE(t.table.lastVisibleRow(), 17);
}

TEST(TableViewTest, MakeViewWithIdentifierUsesThePoolThenWhatIsRegistered)
{
    TableView table;
    EXPECT_EQ(table.makeViewWithIdentifier(QStringLiteral("Nothing"), nullptr), nullptr);

    QObject owner;
    int made = 0;
    QObject* ownerSeen = nullptr;
    // The factory sets no identifier. The table has to give the cell the one it was asked for,
    // since reuse goes by that name.
    table.registerCellFactory(QStringLiteral("Made"), [&](QObject* o) -> TableCellView* {
        ++made;
        ownerSeen = o;
        return new TableCellView;
    });
    TableCellView* cell = table.makeViewWithIdentifier(QStringLiteral("Made"), &owner);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(ownerSeen, &owner);
    EXPECT_EQ(cell->identifier(), QStringLiteral("Made"));
    EXPECT_EQ(cell->parentWidget(), table.viewport()) << "the table owns what it makes";

    // A nib registration goes through the loader with the file name and owner.
    std::vector<QString> nibsLoaded;
    table.setNibCellLoader([&](const QString& nib, QObject* o) -> TableCellView* {
        nibsLoaded.push_back(nib);
        EXPECT_EQ(o, &owner);
        auto* loaded = new TableCellView;
        // A wrong identifier on purpose: the table must replace it with the requested one, or the
        // cell would go back to the pool under a name that is not asked for.
        loaded->setIdentifier(QStringLiteral("whatever the file says"));
        return loaded;
    });
    // The nib's file name comes first, then the identifier under which its cells are requested.
    table.registerNib(QStringLiteral("TALVENFolderCell"), QStringLiteral("TALVENScanCell"));
    TableCellView* fromNib = table.makeViewWithIdentifier(QStringLiteral("TALVENScanCell"), &owner);
    ASSERT_NE(fromNib, nullptr);
    EXPECT_EQ(nibsLoaded, std::vector<QString>{QStringLiteral("TALVENFolderCell")});
    EXPECT_EQ(fromNib->identifier(), QStringLiteral("TALVENScanCell")) << "the table names the cell";
}

TEST(TableViewTest, CellsScrolledAwayAreHandedOutAgain)
{
    Table t(1000);
    const int madeAtStart = t.source.cellsMade;
    std::set<QWidget*> firstCells;
    for (QWidget* cell : t.table.visibleViews())
        firstCells.insert(cell);
    // 400 px are exactly ten rows, so rows 10 to 19 replace 0 to 9 and the ten cells already made
    // are enough.
    t.table.verticalScrollBar()->setValue(400);
    for (QWidget* cell : t.table.visibleViews())
        EXPECT_TRUE(firstCells.count(cell)) << "a page later the same widgets show the new rows";
    EXPECT_EQ(t.source.cellsMade, madeAtStart);
    EXPECT_EQ(t.nameShownAt(10), QStringLiteral("Row 10"));

    // Cells the data source made itself are reused by their identifier too.
    TableView other;
    LabelledRowsDataSource own(1000);
    other.setDataSource(&own);
    other.resize(200, 200);
    other.show();
    other.reloadData();
    const int cellsBefore = other.cellWidgetCount();
    // A hundred positions one row apart. Without reuse, almost every step would add a cell.
    for (int value = 0; value < 4000; value += 40)
        other.verticalScrollBar()->setValue(value);
    // Lets cells that were thrown away really go before they are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_LE(other.cellWidgetCount(), cellsBefore + 3);
}

TEST(TableViewTest, CellsPlacedInsideTheTableAreUsedForTheirIdentifiers)
{
    // An interface file defines the sidebar's cells inside the table.
    TableView table;
    // The parent is the table itself, not its viewport where made cells live, so the lookup has to
    // find cells there too.
    auto* drive = new TableCellView(&table);
    drive->setIdentifier(QStringLiteral("DriveCell"));
    auto* history = new TableCellView(&table);
    history->setIdentifier(QStringLiteral("HistoryCell"));

    // Asked for in the opposite order to their creation, which shows that the identifier decides
    // and not the position.
    EXPECT_EQ(table.makeViewWithIdentifier(QStringLiteral("HistoryCell"), nullptr), history);
    EXPECT_EQ(table.makeViewWithIdentifier(QStringLiteral("DriveCell"), nullptr), drive);
    // The only such cell is already handed out and nothing is registered under the name, so there
    // is nothing to return.
    EXPECT_EQ(table.makeViewWithIdentifier(QStringLiteral("DriveCell"), nullptr), nullptr);
}

TEST(TableViewTest, ADataSourceThatGoesAwayIsForgotten)
{
    TableView table;
    table.resize(300, 300);
    table.show();
    {
        // Destroyed at the end of the inner block while the table lives on. The test never calls
        // setDataSource(nullptr), so the table has to notice by itself.
        auto source = std::make_unique<LabelledRowsDataSource>(50);
        source->registerCells(&table);
        table.setDataSource(source.get());
        table.reloadData();
        ASSERT_FALSE(table.visibleViews().empty());
    }
    EXPECT_EQ(table.dataSource(), nullptr);
    // The 50 rows counted earlier must not be remembered once their source has gone.
    EXPECT_EQ(table.numberOfRows(), 0);
    // Scrolling and reloading both normally ask the source for cells, and here must manage without
    // one.
    table.verticalScrollBar()->setValue(100);
    table.reloadData();
    EXPECT_TRUE(table.visibleViews().empty());
}

TEST(TableViewTest, AReloadFromInsideACellRequestFinishesCleanly)
{
    Table t(0);
    struct Reloading : LabelledRowsDataSource {
        Reloading() : LabelledRowsDataSource(20) {}
        QWidget* viewForTableColumn(TableView* table, int column, int row) override
        {
            // Calls back into the table while it is still loading rows. The limit of two ends the
            // nesting, because each reload asks for row 3 again.
            if (row == 3 && reloads < 2) {
                ++reloads;
                table->reloadData();
            }
            // The request that was interrupted still gets its cell, even though newer loads have
            // finished in the meantime.
            return LabelledRowsDataSource::viewForTableColumn(table, column, row);
        }
        int reloads = 0;
    } source;
    source.registerCells(&t.table);
    t.table.setDataSource(&source);
    t.table.reloadData();
    EXPECT_EQ(source.reloads, 2);
    EXPECT_EQ(t.table.numberOfRows(), 20);
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(t.nameShownAt(row), QStringLiteral("Row %1").arg(row)) << row;
    // Every cell under the viewport must be one the table knows of. A surplus would be a widget
    // left behind by an interrupted load.
    EXPECT_EQ(t.liveCells(), int(t.table.cellWidgetCount()));
}

} // namespace
