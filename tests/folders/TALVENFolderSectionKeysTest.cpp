// A folder section used from the keyboard and by a screen reader, on the
// offscreen platform with a real scan: the keys that open and leave folders,
// Tab into the selected row's buttons, the space bar's preview of the
// selected row, type-select by name over a level larger than the screen, the
// rows' accessible names, the line of entries a level leaves out, the long
// path shortened in the middle, and the click that ends a double click on a
// folder.

#include "controls/TALVENProgressBar.h"
#include "folders/TALVENFolderCellView.h"
#include "folders/TALVENScanViewController.h"
#include "history/TALVENHistoryStore.h"
#include "platform/OpenPanel.h"
#include "platform/PlainText.h"
#include "platform/PreviewPanel.h"
#include "platform/TableView.h"
#include "platform/Threads.h"
#include "quicklook/TALVENQuicklookController.h"
#include "tests/folders/FolderSectionFixture.h"
#include "tests/support/qt/PrivateSessionBus.h"
#include "tests/support/qt/TALVENHistoryStoreTesting.h"
#include "tests/support/std/TemporaryFolder.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vantory::test::FolderSectionFixture;
using vantory::test::PrivateSessionBus;
using vantory::test::TemporaryFolder;
using vantory::test::outlet;
using vantory::test::rowNames;
using vantory::test::shown;
using vantory::test::text;

constexpr int kWaitMs = 30000;

class FolderSectionKeysTest : public FolderSectionFixture<TALVENScanViewController> {
protected:
    void SetUp() override
    {
        setUpDelegate(&PrivateSessionBus::instance());
        store_ = TALVENHistoryStoreTesting::storeOnFolder(storeFolder_.path());
        if (PreviewPanel::sharedPreviewPanelExists())
            PreviewPanel::sharedPreviewPanel()->orderOut();
    }

    void TearDown() override
    {
        if (PreviewPanel::sharedPreviewPanelExists())
            PreviewPanel::sharedPreviewPanel()->orderOut();
        FolderSectionFixture::TearDown();
    }

    // A section with its view on screen, showing the scan of `folder`.
    TALVENScanViewController& scanned(const std::string& folder)
    {
        TALVENScanViewController& section = showSection(std::make_unique<TALVENScanViewController>(*store_));
        EXPECT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));
        QSignalSpy stored(&section, &TALVENScanViewController::resultStored);
        section.scanButtonPressed();
        QWidget* window = section.view()->window();
        EXPECT_TRUE(QTest::qWaitFor([&] { return OpenPanel::visiblePanel(window) != nullptr; }, kWaitMs));
        EXPECT_TRUE(OpenPanel::chooseInVisiblePanel(window, QString::fromStdString(folder)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return stored.count() > 0; }, kWaitMs));
        return section;
    }

    static TableView* table(const TALVENFolderSection& section) { return outlet<TableView>(section, "tableView"); }

    static int rowNamed(const TALVENFolderSection& section, const std::string& name)
    {
        const std::vector<std::string> names = rowNames(section);
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name)
                return static_cast<int>(i);
        }
        return -1;
    }

    static void select(TALVENFolderSection& section, const std::string& name)
    {
        const int row = rowNamed(section, name);
        ASSERT_GE(row, 0) << name;
        table(section)->selectRowIndexes(row);
        table(section)->scrollRowToVisible(row);
    }

    static PreviewPanel* panel() { return PreviewPanel::sharedPreviewPanel(); }
    static bool panelShown() { return PreviewPanel::sharedPreviewPanelExists() && panel()->isVisible(); }
    // Whether the panel comes to show `path` (it shows a new item once the
    // event loop turns).
    static bool panelComesToShow(const std::string& path)
    {
        return QTest::qWaitFor([&] { return panel()->currentPreviewItemPath() == path; }, 5000);
    }

    QTemporaryDir storeFolder_;
    std::unique_ptr<TALVENHistoryStore> store_;
};

// big.bin 5000, Sub (inner.txt 3000, Deeper/x 100), notes.txt 400.
void makeTree(const TemporaryFolder& folder)
{
    folder.writeFile("big.bin", 5000);
    folder.writeFile("Sub/inner.txt", 3000);
    folder.writeFile("Sub/Deeper/x", 100);
    folder.writeFile("notes.txt", 400);
}

TEST_F(FolderSectionKeysTest, keysOpenTheSelectedFolderPreviewAFileAndGoBack)
{
    TemporaryFolder folder;
    makeTree(folder);
    TALVENScanViewController& section = scanned(folder.path());
    ASSERT_EQ(rowNames(section), (std::vector<std::string>{"big.bin", "Sub", "notes.txt"}));
    TableView* rows = table(section);

    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case opening[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
        {"Right", Qt::Key_Right, Qt::NoModifier},
        {"Alt+Down", Qt::Key_Down, Qt::AltModifier},
    };
    const Case leaving[] = {
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier},
        {"Alt+Up", Qt::Key_Up, Qt::AltModifier},
    };
    for (const Case& open : opening) {
        for (const Case& back : leaving) {
            SCOPED_TRACE(std::string(open.name) + ", then " + back.name);
            select(section, "Sub");
            QTest::keyClick(rows, open.key, open.modifiers);
            EXPECT_EQ(section.drillDownPath(), folder.path() + "/Sub");
            EXPECT_EQ(rowNames(section), (std::vector<std::string>{"inner.txt", "Deeper"}));
            QTest::keyClick(rows, back.key, back.modifiers);
            EXPECT_EQ(section.drillDownPath(), folder.path());
            EXPECT_EQ(rowNames(section).size(), 3u);
        }
    }

    // Plain Down and Up still move the selection.
    select(section, "big.bin");
    QTest::keyClick(rows, Qt::Key_Down);
    EXPECT_EQ(rows->selectedRow(), 1);
    QTest::keyClick(rows, Qt::Key_Up);
    EXPECT_EQ(rows->selectedRow(), 0);
    EXPECT_EQ(section.drillDownPath(), folder.path());

    // On a file Right and Alt+Down do nothing; Return previews it.
    select(section, "notes.txt");
    QTest::keyClick(rows, Qt::Key_Right);
    QTest::keyClick(rows, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(section.drillDownPath(), folder.path());
    EXPECT_FALSE(panelShown());
    QTest::keyClick(rows, Qt::Key_Return);
    ASSERT_TRUE(panelShown());
    EXPECT_TRUE(panelComesToShow(folder.path() + "/notes.txt")) << panel()->currentPreviewItemPath();
    EXPECT_EQ(section.drillDownPath(), folder.path());

    // Backspace at the top level does nothing.
    QTest::keyClick(rows, Qt::Key_Backspace);
    EXPECT_EQ(section.drillDownPath(), folder.path());
}

TEST_F(FolderSectionKeysTest, tabReachesTheSelectedRowsButtonsRightAfterTheTable)
{
    TemporaryFolder folder;
    makeTree(folder);
    TALVENScanViewController& section = scanned(folder.path());
    TableView* rows = table(section);
    QWidget* window = section.view()->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    select(section, "Sub");
    rows->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(rows->hasFocus());

    auto* cell = qobject_cast<TALVENFolderCellView*>(rows->viewAtRow(rowNamed(section, "Sub")));
    ASSERT_TRUE(cell);
    QTest::keyClick(rows, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), cell->folderName());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), cell->iconImage());
    // The other rows' buttons stay out of the chain.
    auto* other = qobject_cast<TALVENFolderCellView*>(rows->viewAtRow(rowNamed(section, "big.bin")));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->folderName()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(other->iconImage()->focusPolicy(), Qt::NoFocus);

    // The focused name button opens its folder with the space bar, as a button does.
    cell->folderName()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cell->folderName(), Qt::Key_Space);
    EXPECT_EQ(section.drillDownPath(), folder.path() + "/Sub");
}

TEST_F(FolderSectionKeysTest, theSpaceBarPreviewsTheSelectedRowAndASecondOneClosesThePanel)
{
    TemporaryFolder folder;
    makeTree(folder);
    TemporaryFolder elsewhere;
    elsewhere.writeFile("other.txt", 7);
    TALVENScanViewController& section = scanned(folder.path());
    TableView* rows = table(section);

    // Another section's file was the last preview; nothing is selected here.
    TALVENQuicklookController::sharedStore().quickLookItem(elsewhere.file("other.txt"));
    ASSERT_TRUE(panelShown());
    panel()->orderOut();
    rows->deselectAll();
    QTest::keyClick(rows, Qt::Key_Space);
    EXPECT_FALSE(panelShown()) << "no row selected: no stale item, no empty panel";

    struct Case {
        const char* row;
        std::string expected;
    };
    const Case cases[] = {
        {"notes.txt", folder.path() + "/notes.txt"},
        {"big.bin", folder.path() + "/big.bin"},
        {"Sub", folder.path() + "/Sub"},   // a folder shows its own facts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        select(section, c.row);
        QTest::keyClick(rows, Qt::Key_Space);
        ASSERT_TRUE(panelShown());
        EXPECT_TRUE(panelComesToShow(c.expected)) << panel()->currentPreviewItemPath();
        // Held down, the bar repeats: the panel stays.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QCoreApplication::sendEvent(rows, &repeat);
        EXPECT_TRUE(panelShown());
        QTest::keyClick(rows, Qt::Key_Space);
        EXPECT_FALSE(panelShown());
    }

    // An open panel showing something else turns to the selected row (the
    // table has the keyboard again after a click back in the window).
    TALVENQuicklookController::sharedStore().quickLookItem(elsewhere.file("other.txt"));
    ASSERT_TRUE(panelComesToShow(elsewhere.file("other.txt")));
    select(section, "big.bin");
    QTest::keyClick(rows, Qt::Key_Space);
    EXPECT_TRUE(panelShown());
    EXPECT_TRUE(panelComesToShow(folder.path() + "/big.bin")) << panel()->currentPreviewItemPath();
    QTest::keyClick(rows, Qt::Key_Space);
    EXPECT_FALSE(panelShown());

    // The panel, which has the keyboard once open, closes on the bar too.
    select(section, "notes.txt");
    QTest::keyClick(rows, Qt::Key_Space);
    ASSERT_TRUE(panelShown());
    QTest::keyClick(panel(), Qt::Key_Space);
    EXPECT_FALSE(panelShown());
}

// A hidden file that the preference lists is what its preview shows, from
// the keys and from a click on its name, and the bar then closes the panel.
TEST_F(FolderSectionKeysTest, aListedHiddenFileIsTheOneItsPreviewShows)
{
    TemporaryFolder folder;
    makeTree(folder);
    folder.writeFile(".profile", 300);
    folder.writeFile(".bashrc", 200);
    TALVENScanViewController& section = scanned(folder.path());
    ASSERT_GE(rowNamed(section, ".profile"), 0) << "hidden items above 1 byte are listed";
    TableView* rows = table(section);

    enum class Trigger { Space, Return, ClickOnName };
    const struct {
        const char* name;
        Trigger trigger;
    } triggers[] = {{"Space", Trigger::Space}, {"Return", Trigger::Return}, {"a click on the name", Trigger::ClickOnName}};
    for (const auto& t : triggers) {
        for (const char* row : {".profile", ".bashrc"}) {
            SCOPED_TRACE(std::string(t.name) + " on " + row);
            const std::string path = folder.path() + "/" + row;
            select(section, row);
            switch (t.trigger) {
            case Trigger::Space: QTest::keyClick(rows, Qt::Key_Space); break;
            case Trigger::Return: QTest::keyClick(rows, Qt::Key_Return); break;
            case Trigger::ClickOnName: {
                TALVENFolderCellView* cell = cellAt(section, rowNamed(section, row));
                ASSERT_TRUE(cell);
                QTest::mouseClick(cell->folderName(), Qt::LeftButton);
                break;
            }
            }
            ASSERT_TRUE(panelShown());
            EXPECT_TRUE(panelComesToShow(path)) << panel()->currentPreviewItemPath();
            QTest::keyClick(rows, Qt::Key_Space);
            EXPECT_FALSE(panelShown()) << "the bar closes the panel that shows the selected row";
            // Clicks in a row must not read as a double click on the next one.
            QTest::qWait(QApplication::doubleClickInterval() + 50);
        }
    }
}

TEST_F(FolderSectionKeysTest, typingSelectsByNameOverEveryRowOfTheLevel)
{
    TemporaryFolder folder;
    // 1,000 files of 12,350 bytes ("12.35 KB") and, smaller than all of
    // them, so last in size order and far off screen, "docs".
    for (int i = 0; i < 1000; ++i)
        folder.writeFile("file" + std::to_string(1000 + i), 12350);
    folder.writeFile("docs/readme", 10);
    TALVENScanViewController& section = scanned(folder.path());
    TableView* rows = table(section);
    ASSERT_EQ(rowNames(section).size(), 1001u);
    const int docs = rowNamed(section, "docs");
    ASSERT_EQ(docs, 1000);
    ASSERT_LT(rows->lastVisibleRow(), docs);

    struct Case {
        const char* typed;
        int expected;   // -1: the selection stays
    };
    const Case cases[] = {
        {"do", docs},                               // the match scrolled away is found and shown
        {"12", -1},                                 // the size text is not a name
        {"file1500", rowNamed(section, "file1500")},
        {"DOCS", docs},                             // case does not matter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        rows->selectRowIndexes(3);
        rows->scrollToTop();
        QTest::qWait(QApplication::keyboardInputInterval() + 50);   // a fresh search
        QTest::keyClicks(rows, QString::fromLatin1(c.typed));
        EXPECT_EQ(rows->selectedRow(), c.expected < 0 ? 3 : c.expected);
        if (c.expected >= 0) {
            EXPECT_GE(c.expected, rows->firstVisibleRow());
            EXPECT_LE(c.expected, rows->lastVisibleRow());
        }
    }

    // A space typed inside a name is part of it, not a preview.
    folder.writeFile("my notes", 20);
    TALVENScanViewController& again = scanned(folder.path());
    TableView* table2 = table(again);
    table2->selectRowIndexes(0);
    QTest::keyClicks(table2, QStringLiteral("my n"));
    EXPECT_EQ(table2->selectedRow(), rowNamed(again, "my notes"));
    EXPECT_FALSE(panelShown());
}

TEST_F(FolderSectionKeysTest, aFolderRowIsReadWithItsNameSizeAndShare)
{
    TemporaryFolder folder;
    makeTree(folder);
    TALVENScanViewController& section = scanned(folder.path());
    TALVENFolderCellView* sub = cellAt(section, rowNamed(section, "Sub"));
    ASSERT_TRUE(sub);
    // 3,100 of 8,500 bytes.
    EXPECT_EQ(sub->accessibleName().toStdString(), "Sub, 3.10 KB, 36% of the folder");
    EXPECT_EQ(sub->folderGraph()->accessibleName().toStdString(), "36% of the folder");
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(sub->folderGraph());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(QAccessible::Name).toStdString(), "36% of the folder");
    TALVENFolderCellView* big = cellAt(section, rowNamed(section, "big.bin"));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->accessibleName().toStdString(), "big.bin, 5.00 KB, 59% of the folder");

    // The preview's paging buttons say what they do.
    TALVENQuicklookController::sharedStore().quickLookItem(folder.file("notes.txt"));
    for (const char* name : {"previousButton", "nextButton"}) {
        auto* button = panel()->findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(accessible);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << name;
    }
}

TEST_F(FolderSectionKeysTest, aLevelThatLeavesEntriesOutSaysSoInOneLineThatOpensThePreferences)
{
    TemporaryFolder folder;
    folder.writeFile("big.bin", 5000);
    folder.writeFile(".cache/blob", 2'000'000);
    folder.writeFile(".config/x", 3000);
    folder.writeFile(".profile", 50);
    folder.writeFile("tiny-a", 200);
    folder.writeFile("tiny-b", 300);
    folder.writeFile("Sub/inner.txt", 3000);
    // Hidden items above 1 MB (the default), files above 1 MB.
    delegate_->setHiddenItemPreference(1);
    delegate_->setLargeFilePreference(3);
    TALVENScanViewController& section = scanned(folder.path());
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{".cache", "Sub"}));
    QPushButton* line = outlet<QPushButton>(section, "leftOutLine");
    ASSERT_TRUE(line);
    EXPECT_TRUE(shown(line));
    EXPECT_EQ(line->text().toStdString(), "2 hidden items, 3.05 KB, and 3 small files, 5.50 KB, not listed");
    EXPECT_FLOAT_EQ(section.scanTotal(), 2'000'000.0f + 5000 + 3000 + 50 + 200 + 300 + 3000)
        << "the total still counts them";

    QSignalSpy asked(&section, &TALVENFolderSection::preferencesRequested);
    QTest::mouseClick(line, Qt::LeftButton);
    EXPECT_EQ(asked.count(), 1);

    struct Case {
        const char* name;
        int32_t hidden, large;
        const char* expected;   // "" : no line
    };
    const Case cases[] = {
        {"only hidden items", 1, 4, "2 hidden items, 3.05 KB, not listed"},
        {"only small files", 4, 3, "3 small files, 5.50 KB, not listed"},
        {"no file listed at all", 4, 0, "3 files, 5.50 KB, not listed"},
        {"one of each", 3, 4, "1 hidden item, 0.05 KB, not listed"},
        {"nothing left out", 4, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate_->setHiddenItemPreference(c.hidden);
        delegate_->setLargeFilePreference(c.large);
        section.refreshTable();
        EXPECT_EQ(line->text().toStdString(), c.expected);
        EXPECT_EQ(shown(line), std::string(c.expected) != "");
    }

    // Each level counts its own.
    delegate_->setHiddenItemPreference(1);
    delegate_->setLargeFilePreference(3);
    section.refreshTable();
    section.drillDownOneLevel("Sub");
    EXPECT_EQ(line->text().toStdString(), "1 small file, 3.00 KB, not listed");
    delegate_->setLargeFilePreference(4);
    section.refreshTable();
    EXPECT_FALSE(shown(line));
    section.drillUpOneLevel();
    EXPECT_EQ(line->text().toStdString(), "2 hidden items, 3.05 KB, not listed");
}

TEST_F(FolderSectionKeysTest, aLongPathIsShortenedInTheMiddleAndKeepsItsLastComponent)
{
    TemporaryFolder folder;
    const std::string deep = "a-rather-long-folder-name/another-long-folder-name/yet-one-more-level/final folder";
    folder.writeFile(deep + "/file.txt", 100);
    TALVENScanViewController& section = scanned(folder.path());
    for (const char* part : {"a-rather-long-folder-name", "another-long-folder-name", "yet-one-more-level",
                             "final folder"})
        section.drillDownOneLevel(part);
    const std::string full = folder.path() + "/" + deep;
    ASSERT_EQ(section.drillDownPath(), full);

    QLabel* field = section.folderNameField();
    section.view()->resize(420, 600);
    QTest::qWait(50);
    const QString shownPath = field->text();
    EXPECT_TRUE(shownPath.contains(QChar(0x2026))) << shownPath.toStdString();
    EXPECT_TRUE(shownPath.endsWith(QStringLiteral("/final folder"))) << shownPath.toStdString();
    EXPECT_LE(field->fontMetrics().horizontalAdvance(shownPath), field->contentsRect().width());
    EXPECT_EQ(field->toolTip(), PlainText::toolTip(QString::fromStdString(full)));
    // The path the rows' previews use is still the whole one.
    EXPECT_EQ(section.folderPath(), full);
    TALVENFolderCellView* cell = cellAt(section, 0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->itemPath(), full + "/file.txt");

    // Wide again, the whole path.
    section.view()->resize(1600, 600);
    QTest::qWait(50);
    EXPECT_EQ(field->text().toStdString(), full);
}

TEST_F(FolderSectionKeysTest, theClickThatEndsADoubleClickOnAFolderIsIgnored)
{
    TemporaryFolder folder;
    folder.writeFile("Sub/Deeper/x", 100);
    folder.writeFile("Sub/Other/y", 50);
    folder.writeFile("Sub/zz.txt", 10);
    folder.writeFile("file.txt", 10);
    TALVENScanViewController& section = scanned(folder.path());
    ASSERT_EQ(rowNames(section), (std::vector<std::string>{"Sub", "file.txt"}));

    // A real double click on the folder's name: the second click falls on
    // the new level's first row, a folder too.
    // Qt sends press, release, double-click press, release; the second
    // half goes to the cell under the pointer by then.
    TALVENFolderCellView* sub = cellAt(section, 0);
    ASSERT_TRUE(sub);
    QTest::mousePress(sub->folderName(), Qt::LeftButton);
    QTest::mouseRelease(sub->folderName(), Qt::LeftButton);
    ASSERT_EQ(section.drillDownPath(), folder.path() + "/Sub");
    TALVENFolderCellView* under = cellAt(section, 0);
    ASSERT_TRUE(under);
    QTest::mouseDClick(under->folderName(), Qt::LeftButton);
    QTest::mouseRelease(under->folderName(), Qt::LeftButton);
    EXPECT_EQ(section.drillDownPath(), folder.path() + "/Sub") << "one level, not two";
    ASSERT_EQ(rowNames(section), (std::vector<std::string>{"Deeper", "Other", "zz.txt"}));

    // Nor is a file under the pointer previewed.
    TALVENFolderCellView* file = cellAt(section, 2);
    ASSERT_TRUE(file);
    QTest::mouseClick(file->folderName(), Qt::LeftButton);
    EXPECT_FALSE(panelShown());

    // Once the interval has passed, a click works again.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(file->folderName(), Qt::LeftButton);
    EXPECT_TRUE(panelShown());
    panel()->orderOut();
    TALVENFolderCellView* deeper = cellAt(section, 0);
    ASSERT_TRUE(deeper);
    QTest::mouseClick(deeper->folderName(), Qt::LeftButton);
    EXPECT_EQ(section.drillDownPath(), folder.path() + "/Sub/Deeper");
}

} // namespace
