// TableView with the interface-file loader: cells a file defines inside the
// table, and cells loaded from a registered cell file.

#include "platform/NibLoader.h"
#include "platform/TableCellView.h"
#include "platform/TableView.h"
#include "tests/support/std/TemporaryFolder.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A window with a sidebar table holding two cells, as the main window file does.
const char* const kSidebarFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Sidebar</class>
 <widget class="QWidget" name="Sidebar">
  <layout class="QVBoxLayout" name="layout">
   <item>
    <widget class="TableView" name="outlineTable">
     <property name="rowHeight"><number>36</number></property>
     <widget class="TableCellView" name="driveCell">
      <property name="identifier" stdset="0"><string>DriveCell</string></property>
      <widget class="QLabel" name="driveCaption"><property name="text"><string>Drives</string></property></widget>
     </widget>
     <widget class="TableCellView" name="historyCell">
      <property name="identifier" stdset="0"><string>HistoryCell</string></property>
      <widget class="QLabel" name="historyCaption"><property name="text"><string>History</string></property></widget>
     </widget>
    </widget>
   </item>
  </layout>
 </widget>
 <customwidgets>
  <customwidget><class>TableView</class><extends>QAbstractScrollArea</extends><header>platform/TableView.h</header></customwidget>
  <customwidget><class>TableCellView</class><extends>QWidget</extends><header>platform/TableCellView.h</header></customwidget>
 </customwidgets>
</ui>
)";

// Here the cell is the root widget of the file, not a child of a table. It sets no identifier, so
// one found on the loaded cell can only come from the registration.
const char* const kCellFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>RowCell</class>
 <widget class="TableCellView" name="RowCell">
  <widget class="QLabel" name="caption"><property name="text"><string>from the file</string></property></widget>
 </widget>
 <customwidgets>
  <customwidget><class>TableCellView</class><extends>QWidget</extends><header>platform/TableCellView.h</header></customwidget>
 </customwidgets>
</ui>
)";

// Serves two rows, each with its own kind of cell: row 0 asks for the drive cell and row 1 for the
// history cell. It creates no widgets itself, so a row gets a view only if the table already holds
// a cell with that identifier.
struct Sidebar : TableViewDataSource {
    int numberOfRowsInTableView(TableView*) override { return 2; }
    QWidget* viewForTableColumn(TableView* table, int, int row) override
    {
        return table->makeViewWithIdentifier(row == 0 ? QStringLiteral("DriveCell") : QStringLiteral("HistoryCell"), nullptr);
    }
};

// Writes both interface files into a temporary folder and makes it the only place the loader
// searches. The folder list is static state of the loader, so the earlier list is saved in SetUp
// and put back in TearDown.
class TableViewNibTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The loader has to know the table classes before a file is loaded; the first test checks
        // that the file yields a real TableView and not just its base class.
        TableView::registerInterfaceClasses();
        folder_.writeText("Sidebar.ui", kSidebarFile);
        folder_.writeText("RowCell.ui", kCellFile);
        // The old list must be read before the next line replaces it.
        savedFolders_ = NibLoader::bundleFolders();
        NibLoader::setBundleFolders({QString::fromStdString(folder_.path())});
    }
    void TearDown() override { NibLoader::setBundleFolders(savedFolders_); }

    vantory::test::TemporaryFolder folder_;
    QStringList savedFolders_;
};

TEST_F(TableViewNibTest, CellsDefinedInsideTheTableShowTheirRows)
{
    const QList<QObject*> objects = NibLoader::loadNibNamed(QStringLiteral("Sidebar"), nullptr);
    ASSERT_FALSE(objects.isEmpty());
    // The first object is the file's top-level widget. Holding it in a unique_ptr deletes the
    // window at the end of the test, and with it the table and cells as its children.
    std::unique_ptr<QWidget> window(qobject_cast<QWidget*>(objects.first()));
    ASSERT_NE(window, nullptr);
    auto* table = window->findChild<TableView*>(QStringLiteral("outlineTable"));
    ASSERT_NE(table, nullptr) << "the file makes our table class";
    // The height comes from the rowHeight property in the file, so the loader has applied
    // properties that only the table class has.
    EXPECT_EQ(table->rowHeight(), 36);

    Sidebar sidebar;
    table->setDataSource(&sidebar);
    window->resize(240, 300);
    window->show();
    table->reloadData();

    auto* drive = window->findChild<TableCellView*>(QStringLiteral("driveCell"));
    auto* history = window->findChild<TableCellView*>(QStringLiteral("historyCell"));
    ASSERT_NE(drive, nullptr);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(drive->identifier(), QStringLiteral("DriveCell"));
    // The pointers are compared, not just the texts: the rows must show the very widgets the file
    // defined, not copies of them.
    EXPECT_EQ(table->viewAtRow(0), drive);
    EXPECT_EQ(table->viewAtRow(1), history);
    // Row 1 starts at 1 * 36 = 36 px and takes the full width of the viewport, whatever width the
    // layout gave the table.
    EXPECT_EQ(history->geometry(), QRect(0, 36, table->viewport()->width(), 36));
    EXPECT_EQ(history->labelTexts(), QStringList{QStringLiteral("History")});
}

TEST_F(TableViewNibTest, ARegisteredCellFileIsLoadedWithTheOwner)
{
    TableView table;
    QObject owner;
    // The file name comes first and the identifier second. They differ here, so mixing them up
    // would make the lookup below fail.
    table.registerNib(QStringLiteral("RowCell"), QStringLiteral("TALVENScanCell"));
    TableCellView* cell = table.makeViewWithIdentifier(QStringLiteral("TALVENScanCell"), &owner);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->identifier(), QStringLiteral("TALVENScanCell"));
    EXPECT_EQ(cell->labelTexts(), QStringList{QStringLiteral("from the file")});

    // No such file was written to the folder. Registering the name is accepted all the same; the
    // failure shows as a null view when the cell is asked for.
    table.registerNib(QStringLiteral("NoSuchCell"), QStringLiteral("Missing"));
    EXPECT_EQ(table.makeViewWithIdentifier(QStringLiteral("Missing"), &owner), nullptr);
}

} // namespace
