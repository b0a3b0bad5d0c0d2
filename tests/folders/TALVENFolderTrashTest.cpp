// Moving rows of a scanned fixture to the trash in the folder-scan section,
// for real: the Delete key and the context menu, the confirmation's texts
// and default, several rows, the tree and every total above following the
// disk, undo, an entry swapped between the menu and the answer, a trash
// emptied before the undo, and the permanent deletion offered where no
// trash can take an entry.

#include "controls/TALVENTreemapView.h"
#include "folders/TALVENFolderMap.h"
#include "folders/TALVENFolderTrash.h"
#include "folders/TALVENScanViewController.h"
#include "history/TALVENHistoryStore.h"
#include "platform/Alert.h"
#include "platform/OpenPanel.h"
#include "platform/Trash.h"
#include "scan/VNTTreeArchive.h"
#include "tests/folders/FolderSectionFixture.h"
#include "tests/support/qt/PrivateSessionBus.h"
#include "tests/support/std/ScratchMount.h"
#include "tests/support/std/TemporaryFolder.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using vantory::test::FolderSectionFixture;
using vantory::test::outlet;
using vantory::test::PrivateSessionBus;
using vantory::test::rowNames;
using vantory::test::ScratchMount;
using vantory::test::TemporaryFolder;
using vantory::test::text;
using Names = std::vector<std::string>;

// Upper limit in milliseconds for one wait. QTest::qWaitFor returns as soon as its condition
// holds, so a passing test does not spend this time; a failing one does.
constexpr int kWaitMs = 30000;

// Uses lstat, so a symbolic link counts as present even when its target is gone. A failed call
// reads as absent, whatever the reason for the failure.
bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Shared ground for the tests: makeSection() builds the section, scan() fills it, a test selects
// rows and starts a move, then alertOn() and answerAndWait() drive the question. The checks
// afterwards compare three things with each other: the disk, the rows and the totals.
class TALVENFolderTrashTest : public FolderSectionFixture<TALVENScanViewController> {
protected:
    void SetUp() override
    {
        store_ = std::make_unique<TALVENHistoryStore>(storeFolder_.path());
        // The trash lives in a temporary folder, so the tests do not touch the trash of the user
        // running them. Moved entries are expected under Trash/files, with their records under
        // Trash/info.
        trash_ = std::make_shared<const Trash>(Trash::Places{home_.file("Trash"), ::getuid()});
    }

    TALVENScanViewController& makeSection()
    {
        TALVENSectionServices withTrash = services();
        // The callback captures this and reads scanningFolder_ at the time of the call. A test can
        // therefore change the answer after the section has been built, even while a question is
        // on screen.
        withTrash.trash = TALVENTrashServices{trash_, [this](const std::string& path) {
            // Either holds the other (a name prefix is enough for the fixture).
            const std::string& walked = scanningFolder_;
            // rfind(x, 0) == 0 means "starts with x". With walked = /t/Sub/Deeper and path =
            // /t/Sub the second test matches; with walked = /t and path = /t/Sub the first one
            // does. The empty check comes first because every path starts with an empty string,
            // which would make each move look blocked.
            return !walked.empty() && (path.rfind(walked, 0) == 0 || walked.rfind(path, 0) == 0);
        }};
        TALVENScanViewController& section =
            showSection(std::make_unique<TALVENScanViewController>(withTrash, *store_));
        // Keyboard focus takes effect in an active window, and some tests set the focus and then
        // press Delete.
        section.view()->activateWindow();
        return section;
    }

    bool scan(TALVENScanViewController& section, const std::string& folder)
    {
        // Both spies exist before the button is pressed, so a signal sent early is still counted.
        // Waiting for resultStored as well as resultInstalled matters to tests that go on to read
        // the record from store_.
        QSignalSpy installed(&section, &TALVENScanViewController::resultInstalled);
        QSignalSpy stored(&section, &TALVENScanViewController::resultStored);
        return vantory::test::pressScanAndChoose(section, folder, kWaitMs) &&
               QTest::qWaitFor([&] { return installed.count() > 0; }, kWaitMs) &&
               QTest::qWaitFor([&] { return stored.count() > 0; }, kWaitMs);
    }

    TableView* table(TALVENScanViewController& section) { return outlet<TableView>(section, "tableView"); }

    // Index of the first row with exactly this name, or -1 when there is none. Look the row up
    // again after a move, an undo or a drill, because an index belongs to the rows as they were
    // when it was read.
    int rowOf(TALVENScanViewController& section, const std::string& name)
    {
        const Names names = rowNames(section);
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name)
                return static_cast<int>(i);
        }
        return -1;
    }

    QMessageBox* alertOn(TALVENScanViewController& section)
    {
        // The condition assigns and tests box in one expression. On a timeout box is still null,
        // so callers assert it before using it.
        QMessageBox* box = nullptr;
        (void)QTest::qWaitFor([&] { return (box = Alert::visibleAlert(section.view()->window())) != nullptr; }, kWaitMs);
        return box;
    }

    // Answers the alert on screen and waits for the trash step to end.
    bool answerAndWait(TALVENScanViewController& section, int answer)
    {
        // The spy is set up before the answer, since finished may come while the answer is being
        // handled. A true result says that the step ended, not that something was moved: the
        // replaced file and the volume without a trash also end with finished.
        QSignalSpy finished(section.trashActions(), &TALVENFolderTrash::finished);
        return Alert::answerVisibleAlert(section.view()->window(), answer) &&
               QTest::qWaitFor([&] { return finished.count() > 0; }, kWaitMs);
    }

    bool undo(TALVENScanViewController& section)
    {
        // As with the answer, true means that the undo ended. It is also true when the trash was
        // emptied and nothing came back, so callers check the disk and the note themselves.
        QSignalSpy finished(section.trashActions(), &TALVENFolderTrash::finished);
        section.trashActions()->undoMoveToTrash();
        return QTest::qWaitFor([&] { return finished.count() > 0; }, kWaitMs);
    }

    // Members are destroyed in reverse order, so store_ goes before storeFolder_ and the store is
    // closed before its folder is removed.
    TemporaryFolder home_;
    QTemporaryDir storeFolder_;
    std::unique_ptr<TALVENHistoryStore> store_;
    std::shared_ptr<const Trash> trash_;
    // What the stand-in for the other section's scan walks.
    std::string scanningFolder_;
};

// 5000 + (3000 + 100) + 400 + 10 bytes of files.
void makeFixture(const TemporaryFolder& folder)
{
    // The sum is 5000 + 3000 + 100 + 400 + 10 = 8510, the total that the tests start from.
    // Changing a size here means changing the expected totals and the "KB" texts in the tests
    // below.
    folder.writeFile("big.bin", 5000);
    folder.writeFile("Sub/inner.txt", 3000);
    folder.writeFile("Sub/Deeper/x", 100);
    // A legal file name with a line break, tags and an entity. It has to pass through the rows and
    // the trash unchanged, neither read as markup nor shortened.
    folder.writeFile("<b>odd\nname&amp;<i>", 400);
    folder.writeFile("tiny.txt", 10);
}

TEST_F(TALVENFolderTrashTest, theDeleteKeyMovesTheRowToTheTrashAndUndoPutsItBack)
{
    TemporaryFolder folder;
    makeFixture(folder);
    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(scan(section, folder.path()));
    ASSERT_EQ(section.scanResults()->valueOfSubitems(), 8510u);

    // The key is sent to the table itself, with the row selected and the focus set, so this covers
    // the keyboard path rather than a direct call to moveSelectedToTrash().
    TableView* rows = table(section);
    rows->selectRowIndexes(rowOf(section, "big.bin"));
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_Delete);
    QMessageBox* box = alertOn(section);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text().toStdString(), "Move \u201Cbig.bin\u201D to the Trash?");
    EXPECT_NE(box->informativeText().indexOf(QString::fromStdString(folder.file("big.bin"))), -1)
        << box->informativeText().toStdString();
    // 5000 bytes read as 5.00 KB, so a KB is 1000 bytes here and two decimals are shown.
    EXPECT_NE(box->informativeText().indexOf(QStringLiteral("5.00 KB")), -1) << box->informativeText().toStdString();
    ASSERT_TRUE(box->defaultButton());
    // Return presses the default button, so a hasty Return after Delete must not move the file.
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Cancel"));

    // Cancel moves nothing.
    ASSERT_TRUE(Alert::answerVisibleAlert(section.view()->window(), Alert::SecondButtonReturn));
    EXPECT_TRUE(exists(folder.file("big.bin")));

    // The row is not selected again: the second key press relies on Cancel having left the
    // selection alone.
    QTest::keyClick(rows, Qt::Key_Delete);
    ASSERT_TRUE(alertOn(section));
    ASSERT_TRUE(answerAndWait(section, Alert::FirstButtonReturn));
    EXPECT_FALSE(exists(folder.file("big.bin")));
    EXPECT_TRUE(exists(home_.file("Trash/files/big.bin")));
    EXPECT_TRUE(exists(home_.file("Trash/info/big.bin.trashinfo")));
    EXPECT_EQ(rowOf(section, "big.bin"), -1);
    // 8510 - 5000 = 3510. The same number is checked in the tree, in the section's float total and
    // in the label, because each of them could lag behind on its own.
    EXPECT_EQ(section.scanResults()->valueOfSubitems(), 3510u);
    EXPECT_FLOAT_EQ(section.scanTotal(), 3510.0f);
    EXPECT_EQ(text(outlet<QLabel>(section, "totalLabel")), "3.51 KB");
    EXPECT_NE(text(outlet<QLabel>(section, "noteLabel")).find("1 item moved to the Trash"), std::string::npos);

    // The record says so, and its result file keeps the change, also for a
    // store read afresh.
    const auto record = store_->itemForKey(section.uuid());
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->scanChanged().isValid());
    EXPECT_EQ(record->scanTotal().toStdString(), "3.51 KB");
    const std::string file = QFile::encodeName(record->scanFilePath()).toStdString();
    // Polled, because the result file may be rewritten after finished has been sent. A file that
    // cannot be read yet counts as "not yet" instead of failing the test.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const auto stored = VNTTreeArchive::readRootFromFile(file);
        return stored && stored->valueOfSubitems() == 3510u;
    }, kWaitMs));
    // Background work has to end before a second store opens the same folder; otherwise it could
    // read the record in the middle of a change.
    ASSERT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));
    const auto again = std::make_unique<TALVENHistoryStore>(storeFolder_.path());
    const auto reread = again->itemForKey(section.uuid());
    ASSERT_TRUE(reread);
    EXPECT_TRUE(reread->scanChanged().isValid());
    EXPECT_EQ(reread->scanTotal().toStdString(), "3.51 KB");

    // Undo has to restore the file and also remove both halves of the trash entry, since a
    // leftover .trashinfo would describe a file that is no longer there.
    ASSERT_TRUE(undo(section));
    EXPECT_TRUE(exists(folder.file("big.bin")));
    EXPECT_FALSE(exists(home_.file("Trash/files/big.bin")));
    EXPECT_FALSE(exists(home_.file("Trash/info/big.bin.trashinfo")));
    EXPECT_NE(rowOf(section, "big.bin"), -1);
    EXPECT_EQ(section.scanResults()->valueOfSubitems(), 8510u);
    EXPECT_FLOAT_EQ(section.scanTotal(), 8510.0f);
}

TEST_F(TALVENFolderTrashTest, aFolderDeepDownLeavesEveryTotalAboveItExact)
{
    TemporaryFolder folder;
    makeFixture(folder);
    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(scan(section, folder.path()));
    section.drillDownOneLevel("Sub");
    // The drill is awaited before the row is looked up, as rowOf() searches the level on show and
    // "Deeper" is a row of Sub, not of the scanned folder.
    ASSERT_TRUE(QTest::qWaitFor([&] { return section.drillDownPath() == folder.file("Sub"); }, kWaitMs));
    table(section)->selectRowIndexes(rowOf(section, "Deeper"));
    section.trashActions()->moveSelectedToTrash();
    QMessageBox* box = alertOn(section);
    ASSERT_TRUE(box);
    EXPECT_NE(box->informativeText().indexOf(QStringLiteral("The folder takes")), -1);
    ASSERT_TRUE(answerAndWait(section, Alert::FirstButtonReturn));
    EXPECT_FALSE(exists(folder.file("Sub/Deeper")));
    EXPECT_EQ(rowNames(section), Names{"inner.txt"});
    // Sub held 3000 + 100 bytes, so 3000 remain after Deeper is gone. The root goes from 8510 to
    // 8410: the same 100 bytes must come off each level above the moved folder.
    EXPECT_FLOAT_EQ(section.scanTotal(), 3000.0f);
    EXPECT_EQ(section.drillResults()->valueOfSubitems(), 3000u);
    EXPECT_EQ(section.scanResults()->valueOfSubitems(), 8410u);
    // Back up: the row of Sub shows its new size.
    section.drillUpOneLevel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return section.drillDownPath() == folder.path(); }, kWaitMs));
    const int sub = rowOf(section, "Sub");
    // A missing row gives -1, which the cast below would turn into a huge index, so the test stops
    // here first.
    ASSERT_GE(sub, 0);
    EXPECT_EQ(section.scanArray()[static_cast<std::size_t>(sub)]->folderSizeAsNumber().unsignedLongLongValue(), 3000u);
}

TEST_F(TALVENFolderTrashTest, severalRowsAreNamedByCountAndGoTogether)
{
    TemporaryFolder folder;
    makeFixture(folder);
    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(scan(section, folder.path()));
    TableView* rows = table(section);
    rows->selectRowIndexes(rowOf(section, "tiny.txt"));
    // The second argument adds to the selection; without it this call would replace the row chosen
    // before.
    rows->selectRowIndexes(rowOf(section, "<b>odd\nname&amp;<i>"), true);
    rows->selectRowIndexes(rowOf(section, "Sub"), true);
    section.trashActions()->moveSelectedToTrash();
    QMessageBox* box = alertOn(section);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text().toStdString(), "Move 3 items to the Trash?");
    // 10 + 400 + 3100 = 3510 bytes. Sub counts with its whole content, and 8510 - 3510 leaves the
    // 5000 checked after the move.
    EXPECT_EQ(box->informativeText().toStdString(), "Together they take 3.51 KB.");
    ASSERT_TRUE(answerAndWait(section, Alert::FirstButtonReturn));
    EXPECT_EQ(rowNames(section), Names{"big.bin"});
    EXPECT_EQ(section.scanResults()->valueOfSubitems(), 5000u);
    EXPECT_TRUE(exists(home_.file("Trash/files/<b>odd\nname&amp;<i>")));
    EXPECT_NE(text(outlet<QLabel>(section, "noteLabel")).find("3 items moved to the Trash"), std::string::npos);

    // The trash emptied meanwhile: nothing can come back, and the rows stay as they are.
    ASSERT_EQ(std::system(("rm -rf '" + home_.file("Trash") + "'").c_str()), 0);
    // The undo still ends normally although its files are gone. The note gives the reason, and the
    // tree must not regain entries that do not exist on the disk.
    ASSERT_TRUE(undo(section));
    EXPECT_NE(text(outlet<QLabel>(section, "noteLabel")).find("it is no longer in the Trash"), std::string::npos);
    EXPECT_EQ(rowNames(section), Names{"big.bin"});
    EXPECT_EQ(section.scanResults()->valueOfSubitems(), 5000u);
}

TEST_F(TALVENFolderTrashTest, aScanWalkingTheFolderRefusesTheMove)
{
    TemporaryFolder folder;
    makeFixture(folder);
    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(scan(section, folder.path()));
    table(section)->selectRowIndexes(rowOf(section, "Sub"));
    // The walked folder lies below the selected one. Moving Sub would pull Deeper away from under
    // that scan, so the move is refused before a question is asked.
    scanningFolder_ = folder.file("Sub/Deeper");
    section.trashActions()->moveSelectedToTrash();
    QMessageBox* box = alertOn(section);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text().toStdString(), "Nothing was moved to the Trash.");
    EXPECT_EQ(box->informativeText(), TALVENFolderTrash::scanRunningText());
    ASSERT_TRUE(Alert::answerVisibleAlert(section.view()->window(), Alert::FirstButtonReturn));
    EXPECT_TRUE(exists(folder.file("Sub/Deeper/x")));
    // A scan that starts while the question is up refuses it too.
    scanningFolder_.clear();
    section.trashActions()->moveSelectedToTrash();
    // Waits for a text starting with "Move", not just for some alert, so the refusal answered
    // above cannot be mistaken for the new question.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QMessageBox* question = Alert::visibleAlert(section.view()->window());
        return question && question->text().startsWith(QStringLiteral("Move"));
    }, kWaitMs));
    // Now the walked folder lies above the selected one, the other direction of the check. It is
    // set after the question appeared, so the refusal shows that the check is repeated once the
    // user has answered.
    scanningFolder_ = folder.path();
    ASSERT_TRUE(Alert::answerVisibleAlert(section.view()->window(), Alert::FirstButtonReturn));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QMessageBox* told = Alert::visibleAlert(section.view()->window());
        return told && told->text() == QStringLiteral("Nothing was moved to the Trash.");
    }, kWaitMs));
    EXPECT_TRUE(exists(folder.file("Sub")));
    EXPECT_NE(rowOf(section, "Sub"), -1);
}

TEST_F(TALVENFolderTrashTest, anEntryReplacedAfterTheMenuOpenedIsNotMoved)
{
    TemporaryFolder folder;
    makeFixture(folder);
    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(scan(section, folder.path()));
    table(section)->selectRowIndexes(rowOf(section, "big.bin"));
    section.trashActions()->moveSelectedToTrash();
    ASSERT_TRUE(alertOn(section));
    // While the question is up, another file of the same size takes the name.
    folder.writeFile("other.bin", 5000);
    // rename() puts the new file in place of the old one in a single step. Name and size are the
    // same as before, so neither can give the swap away; the move has to recognise the entry
    // itself.
    ASSERT_EQ(::rename(folder.file("other.bin").c_str(), folder.file("big.bin").c_str()), 0);
    ASSERT_TRUE(answerAndWait(section, Alert::FirstButtonReturn));
    EXPECT_TRUE(exists(folder.file("big.bin")));
    EXPECT_FALSE(exists(home_.file("Trash/files/big.bin")));
    EXPECT_NE(rowOf(section, "big.bin"), -1);
    // The total stays at 8510 because nothing left the folder: the new file has the 5000 bytes of
    // the one it replaced.
    EXPECT_EQ(section.scanResults()->valueOfSubitems(), 8510u);
    EXPECT_NE(text(outlet<QLabel>(section, "noteLabel")).find("another entry is at its place"), std::string::npos);
}

// Opens a context menu with `open` and answers with the menu's texts; the
// item named `choose` is chosen, else the menu is closed.
QStringList menuTexts(const std::function<void()>& open, const QString& choose)
{
    QStringList texts;
    // Scheduled before open(), so that it can run inside the menu's own event loop while open()
    // has not yet returned. The lambda writes to texts by reference, which is valid during that
    // time.
    QTimer::singleShot(0, [&] {
        QMenu* menu = nullptr;
        (void)QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 5000);
        // Without a menu the list stays empty, and the caller's comparison of the texts fails.
        if (!menu)
            return;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            texts << action->text();
            if (action->text() == choose)
                chosen = action;
        }
        // The menu is closed first, so that it is no longer the active popup when the chosen
        // action puts up its alert. Closing picks nothing, which is why the action is triggered by
        // hand.
        menu->close();
        if (chosen)
            chosen->trigger();
    });
    open();
    return texts;
}

TEST_F(TALVENFolderTrashTest, theRowsContextMenuEndsWithMoveToTrashForTheRowClicked)
{
    TemporaryFolder folder;
    makeFixture(folder);
    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(scan(section, folder.path()));
    TableView* rows = table(section);
    // Another row is selected first, so the later check can tell a selection that followed the
    // click from one that was already right.
    rows->selectRowIndexes(rowOf(section, "big.bin"));
    const int row = rowOf(section, "tiny.txt");
    QWidget* cell = rows->viewAtRow(row);
    ASSERT_TRUE(cell);
    // A right click on a row outside the selection chooses that row.
    const QStringList texts = menuTexts(
        [&] {
            // The event goes straight to the cell without a mouse press before it, so the change
            // of selection has to come from the handling of the context menu event.
            QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), cell->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(cell, &click);
        },
        QStringLiteral("Move to Trash"));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Quick Look"), QStringLiteral("Show in File Manager"),
                                  QStringLiteral("Properties"), QStringLiteral("Move to Trash")}));
    EXPECT_EQ(rows->selectedRowIndexes(), std::vector<int>{row});
    QMessageBox* box = alertOn(section);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text().toStdString(), "Move \u201Ctiny.txt\u201D to the Trash?");
    ASSERT_TRUE(Alert::answerVisibleAlert(section.view()->window(), Alert::SecondButtonReturn));

    // The Menu key: the same menu for the selected row, which stays chosen.
    rows->selectRowIndexes(rowOf(section, "big.bin"));
    const QStringList byKey = menuTexts(
        [&] {
            // A keyboard event goes to the table, not to a cell, so the row under its position
            // must not matter: the menu is for the selected row.
            QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), rows->mapToGlobal(QPoint(0, 0)));
            QApplication::sendEvent(rows, &key);
        },
        QString());
    EXPECT_EQ(byKey.size(), 4);
    // value(3) gives an empty string when the list is too short, so a missing item fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(byKey.value(3), QStringLiteral("Move to Trash"));
    EXPECT_EQ(rows->selectedRowIndexes(), std::vector<int>{rowOf(section, "big.bin")});
}

TEST_F(TALVENFolderTrashTest, whereNoTrashCanTakeItADeletionIsOfferedBehindItsOwnQuestion)
{
    // A tmpfs mount is a file system of its own, so a plain rename into the trash under home_ is
    // not possible from it. Where the mount cannot be made, the test is skipped with the reason.
    ScratchMount volume(ScratchMount::Kind::Tmpfs);
    if (!volume.mounted())
        GTEST_SKIP() << volume.whyNot();
    // A file where the volume's trash folder would be: no trash here.
    std::ofstream(volume.path() + "/.Trash-" + std::to_string(::getuid())) << "x";
    ::mkdir((volume.path() + "/scan").c_str(), 0755);
    // The files sit in a subfolder, which keeps the blocking .Trash- file out of the scan. Each
    // stream is a temporary that closes at the end of its statement, so the full 7000 and 100
    // bytes are written before the scan starts.
    std::ofstream(volume.path() + "/scan/old.log") << std::string(7000, 'l');
    std::ofstream(volume.path() + "/scan/keep") << std::string(100, 'k');
    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(scan(section, volume.path() + "/scan"));
    table(section)->selectRowIndexes(rowOf(section, "old.log"));
    section.trashActions()->moveSelectedToTrash();
    ASSERT_TRUE(alertOn(section));
    // This ends the attempt to move. The file is still there, and the deletion is offered in a
    // separate alert instead of following from the first answer.
    ASSERT_TRUE(answerAndWait(section, Alert::FirstButtonReturn));
    EXPECT_TRUE(exists(volume.path() + "/scan/old.log"));
    QMessageBox* offer = alertOn(section);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->text().toStdString(), "\u201Cold.log\u201D cannot be moved to the Trash.");
    EXPECT_EQ(offer->defaultButton()->text(), QStringLiteral("Cancel"));
    ASSERT_TRUE(Alert::answerVisibleAlert(section.view()->window(), Alert::FirstButtonReturn));
    QMessageBox* sure = nullptr;
    // The offer may still be on screen, so the wait wants a different box whose text starts with
    // "Delete". Agreeing to the offer must not delete anything before this second question is
    // answered.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        sure = Alert::visibleAlert(section.view()->window());
        return sure && sure != offer && sure->text().startsWith(QStringLiteral("Delete"));
    }, kWaitMs));
    EXPECT_EQ(sure->text().toStdString(), "Delete \u201Cold.log\u201D permanently?");
    EXPECT_EQ(sure->informativeText().toStdString(), "This cannot be undone.");
    EXPECT_EQ(sure->defaultButton()->text(), QStringLiteral("Cancel"));
    ASSERT_TRUE(answerAndWait(section, Alert::FirstButtonReturn));
    EXPECT_FALSE(exists(volume.path() + "/scan/old.log"));
    EXPECT_EQ(rowNames(section), Names{"keep"});
    // 7000 + 100 - 7000 = 100: a permanent deletion updates the tree just as a move does.
    EXPECT_EQ(section.scanResults()->valueOfSubitems(), 100u);
    EXPECT_EQ(section.trashActions()->undoStamp(), 0u) << "a deletion cannot be undone";
}

} // namespace

// The map's tiles: a right click chooses the tile's row and the map's menu
// holds the same "Move to Trash"; the Delete key on the map asks about that
// entry and moves it.
TEST_F(TALVENFolderTrashTest, aMapTileIsMovedToTheTrashFromTheMap)
{
    // Drops the stored setting for showing the map, so the test starts from the default; it is
    // dropped again at the end so that no value is left behind.
    defaults_->removeObjectForKey(TALVENFolderMap::shownKey());
    TemporaryFolder folder;
    makeFixture(folder);
    TALVENScanViewController& section = makeSection();
    ASSERT_TRUE(scan(section, folder.path()));
    TALVENTreemapView* view = section.folderMap() ? section.folderMap()->view() : nullptr;
    ASSERT_TRUE(view);
    // Tile positions can be used once the map shows the level now on display and has finished
    // rendering. Before that, a rectangle could belong to an older picture.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->frame().level == section.drillResults() && !view->isRendering(); },
                                kWaitMs));
    // A null point marks "tile not found", so the assert after the loop stops the test before it
    // clicks at a meaningless place.
    QPoint sub;
    for (const auto& entry : view->largestEntries(20))
        if (entry.name == "Sub")
            sub = entry.rect.center();
    ASSERT_FALSE(sub.isNull());

    TableView* rows = table(section);
    rows->selectRowIndexes(rowOf(section, "big.bin"));
    QTest::mousePress(view, Qt::RightButton, {}, sub);
    QTest::mouseRelease(view, Qt::RightButton, {}, sub);
    EXPECT_EQ(rows->selectedRow(), rowOf(section, "Sub"));
    // The menu is not opened here. With this policy Qt builds it from the widget's actions, so
    // finding moveAction() among them shows that the entry would be in it.
    EXPECT_EQ(view->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_TRUE(view->actions().contains(section.trashActions()->moveAction()));

    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    QMessageBox* box = alertOn(section);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text().toStdString(), "Move \u201CSub\u201D to the Trash?");
    ASSERT_TRUE(answerAndWait(section, Alert::FirstButtonReturn));
    EXPECT_FALSE(exists(folder.file("Sub")));
    EXPECT_TRUE(exists(home_.file("Trash/files/Sub")));
    // 8510 - 3100 = 5410, as Sub goes with inner.txt and Deeper/x.
    EXPECT_EQ(section.scanResults()->valueOfSubitems(), 5410u);
    // The map has to be drawn again from the changed level before its entries are read, or the old
    // tile of Sub could still be listed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->frame().level == section.drillResults() && !view->isRendering(); },
                                kWaitMs));
    for (const auto& entry : view->largestEntries(20))
        EXPECT_NE(entry.name, "Sub");
    defaults_->removeObjectForKey(TALVENFolderMap::shownKey());
}
