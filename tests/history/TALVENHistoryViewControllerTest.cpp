// The history section over a real store in a temporary document folder: the
// orders, removals that keep the order shown, delete all, the cells' actions
// and keyboard, the cell loader, the 10.7 path, damaged and awkward records,
// a long history, the dates in a few locales, additions reported from a
// background thread while the user sorts and deletes, the stored sizes, and
// the note for a damaged history and the records taken back.

#include "history/TALVENHistoryViewController.h"

#include "controls/ControlsRegistration.h"
#include "controls/TALVENButton.h"
#include "history/TALVENHistoryCellView.h"
#include "history/TALVENHistoryListener.h"
#include "history/TALVENHistoryRequests.h"
#include "history/TALVENHistoryStore.h"
#include "platform/AppPreferences.h"
#include "tests/history/OldSystemPreferences.h"
#include "platform/DateFormatter.h"
#include "platform/NibLoader.h"
#include "platform/TableView.h"
#include "platform/Threads.h"
#include "scan/VNTTreeArchive.h"

#include "tests/support/qt/TALVENHistoryStoreTesting.h"
#include "tests/support/std/TemporaryFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

#include <sys/time.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Readable failures for the path lists.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using vantory::test::OldSystemPreferences;
using vantory::test::TemporaryFolder;
using ItemPointer = TALVENHistoryStore::ItemPointer;

// Upper bound in milliseconds for waits on background work. Each wait ends as soon as its
// condition holds, so the length costs time only when something fails.
constexpr int kWaitMs = 30000;

// Fixed moments counted from one base, so a larger argument is a newer record: at(30) sorts above
// at(10) in date order. UTC keeps the moment the same in whatever time zone the tests run.
QDateTime at(int seconds)
{
    return QDateTime::fromSecsSinceEpoch(1700000000 + seconds, Qt::UTC);
}

// The application's part, played by the test: the store's reports go to the
// section (as the delegate and the window controller pass them on), and the
// cells' and the Scan button's requests are recorded.
class SectionWiring : public TALVENHistoryListener, public TALVENHistoryRequests {
public:
    // Installs one object in both roles, so a single place sees the store's reports as well as the
    // requests of the cells and buttons.
    SectionWiring()
    {
        TALVENHistoryListener::install(this);
        TALVENHistoryRequests::install(this);
    }
    ~SectionWiring() override
    {
        TALVENHistoryRequests::uninstall(this);
        TALVENHistoryListener::uninstall(this);
    }

    // May be called on the thread that saves, which in the additions test is not the main one. The
    // pointer is read once into a local, so the null check and the call use the same value.
    void historyStoreUpdated() override
    {
        if (TALVENHistoryViewController* section = section_.load())
            section->reloadHistory();
    }
    // The key is recorded before the section is looked up, so removals are counted even while no
    // section is set. The inner block releases the mutex before the section is called, which keeps
    // the section's work outside the lock.
    void reloadHistoryDelete(const QString& key) override
    {
        {
            std::lock_guard lock(mutex_);
            removals_.push_back(key);
        }
        if (TALVENHistoryViewController* section = section_.load())
            section->reloadHistoryDelete(key);
    }
    void scanClicked() override { requests.push_back(QStringLiteral("scanClicked")); }
    // Recorded as the request's name, a space and the key, so that one list compare checks the
    // kind, the record, the number and the order of the requests.
    void loadHistoryItem(const QString& key) override { requests.push_back(QStringLiteral("loadHistoryItem ") + key); }

    void setSection(TALVENHistoryViewController* section) { section_.store(section); }
    // Returns a copy made under the lock, so a caller can compare it while further reports come
    // in.
    std::vector<QString> removals() const
    {
        std::lock_guard lock(mutex_);
        return removals_;
    }

    // Filled by clicks and key presses, which the tests make on their own thread; unlike the
    // removals it has no lock.
    std::vector<QString> requests;

private:
    // Null means that reports are recorded but go no further. TearDown relies on this, and so does
    // the test that removes a record without the section hearing of it.
    std::atomic<TALVENHistoryViewController*> section_{nullptr};
    mutable std::mutex mutex_;
    std::vector<QString> removals_;
};

// Lets the queued list changes run.
void settle()
{
    // Several passes, because work handled in one may queue more for the next. This does not wait
    // for other threads; the tests that depend on those use qWaitFor or a signal spy.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Common ground for the section's tests. A test fills the store with record(), builds the view
// with makeSection(), acts on buttons or cells, calls settle(), and then compares the section's
// list, through paths(), with the cells on screen, through shownPaths().
class HistorySectionTest : public ::testing::Test {
protected:
    // The interface files name their classes as text, so the classes have to be registered before
    // the first view is built. Once for the suite is enough.
    static void SetUpTestSuite()
    {
        registerControlClasses();
        TableView::registerInterfaceClasses();
        TALVENHistoryCellView::registerInterfaceClass();
    }

    // Starts from an empty folder and a store of its own. The first test also calls this and
    // TearDown itself, so the pair has to work several times within one test.
    void SetUp() override
    {
        documents_ = std::make_unique<TemporaryFolder>();
        store_ = TALVENHistoryStoreTesting::storeOnFolder(folder());
    }

    // The order matters. Background threads may still be using the store, so they are waited for
    // first. The wiring then lets go of the section before it is destroyed, so that a late report
    // cannot reach a dead object. The section goes before the store because it was built on a
    // reference to it.
    void TearDown() override
    {
        EXPECT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));
        wiring_.setSection(nullptr);
        section_.reset();
        store_.reset();
    }

    QString folder() const { return QString::fromStdString(documents_->path()); }

    // A record with a result file, added and saved as a finished scan does.
    ItemPointer record(const QString& path, int seconds, const QString& total = QStringLiteral("1.00 KB"))
    {
        // The item already has a key here, and the result file's name is made from that key. The
        // file is written before the item is added, so a section that hears of the record can find
        // its result at once.
        auto item = std::make_shared<TALVENHistoryItem>(path, total);
        item->setScanDate(at(seconds));
        QFile result(TALVENHistoryItem::scanFilePathForKey(folder(), item->scanKey()));
        EXPECT_TRUE(result.open(QIODevice::WriteOnly));
        // Six bytes, which the rows show as 0.01 KB: 6 / 1000 = 0.006, rounded to two decimals.
        result.write("result");
        result.close();
        store_->addItem(item);
        EXPECT_TRUE(store_->saveChanges());
        return item;
    }

    TALVENHistoryViewController& makeSection()
    {
        // The wiring is told of the section before its view is built, so reports that arrive
        // during the build are passed on. The fixed size keeps the number of rows on screen small,
        // which the scrolling and cell count tests need.
        section_ = std::make_unique<TALVENHistoryViewController>(*store_);
        wiring_.setSection(section_.get());
        QWidget* view = section_->view();
        EXPECT_TRUE(view);
        view->resize(800, 500);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
        settle();
        return *section_;
    }

    // The outlets are read through Qt properties. A name that does not exist, or one of another
    // type, gives null here rather than an error.
    TableView* table() const { return qvariant_cast<TableView*>(section_->property("tableView")); }
    TALVENButton* button(const char* name) const { return qvariant_cast<TALVENButton*>(section_->property(name)); }

    // Reads the section's own list, scrolled into view or not. Comparing it with shownPaths()
    // tells a wrong list from a right list that the table has not drawn.
    std::vector<QString> paths() const
    {
        std::vector<QString> result;
        for (const ItemPointer& item : section_->historyArray())
            result.push_back(item->scanPath());
        return result;
    }
    // What the cells on screen show, top to bottom.
    std::vector<QString> shownPaths() const
    {
        std::vector<QString> result;
        for (QWidget* view : table()->visibleViews())
            result.push_back(qobject_cast<TALVENHistoryCellView*>(view)->fullPathText());
        return result;
    }
    // The table keeps cells only for rows about the visible part, so the row is scrolled into view
    // and the events are run before its cell is asked for. As a side effect the table may have
    // moved, and the list may have changed if reports were waiting.
    TALVENHistoryCellView* cellOfRow(int row) const
    {
        table()->scrollRowToVisible(row);
        QCoreApplication::processEvents();
        return qobject_cast<TALVENHistoryCellView*>(table()->viewAtRow(row));
    }
    // Finds the row by the record's path, so a test need not know the present order. The first
    // match wins; null means that no record has this path.
    TALVENHistoryCellView* cellShowing(const QString& path) const
    {
        for (int row = 0; row < table()->numberOfRows(); ++row)
            if (section_->historyArray()[static_cast<std::size_t>(row)]->scanPath() == path)
                return cellOfRow(row);
        return nullptr;
    }

    // Members are destroyed from the last to the first: the section, then the store, then the
    // wiring they report to, then the folder with the files. Keep this order when adding members.
    std::unique_ptr<TemporaryFolder> documents_;
    SectionWiring wiring_;
    std::unique_ptr<TALVENHistoryStore> store_;
    std::unique_ptr<TALVENHistoryViewController> section_;
};

// Each case runs its steps against a fresh store and then compares the list, the cells on screen,
// the sort button's title and the section's flag. In path order capitals come first, since 'B' is
// 66 and 'D' is 68 while 'a' is 97.
TEST_F(HistorySectionTest, ordersAsTheUserAndTheStoreChangeIt)
{
    struct Case {
        const char* name;
        std::vector<std::pair<QString, int>> records;  // path, seconds
        // "sort", "add <path>" (newest of all), "delete <path>" (its row's button)
        std::vector<QString> steps;
        // The paths from top to bottom after the last step.
        std::vector<QString> expected;
        // The title names the order that a click would bring, not the present one: "Sort by name"
        // stands while the rows are in date order.
        QString sortTitle;
    };
    // In the addition case, for example, "sort" gives /a, /b, /c. The record added at second 1000
    // then restores date order, so the seconds 1000, 3, 2, 1 give /0-new, /c, /a, /b.
    const std::vector<Case> cases = {
        {"newest first at start",
         {{"/one", 10}, {"/three", 30}, {"/two", 20}}, {},
         {"/three", "/two", "/one"}, "Sort by name"},
        {"path order by character code: B before a, Data before data",
         {{"/a", 1}, {"/data", 2}, {"/B", 3}, {"/Data", 4}}, {"sort"},
         {"/B", "/Data", "/a", "/data"}, "Sort by date"},
        {"a second click restores newest first",
         {{"/a", 1}, {"/data", 2}, {"/B", 3}}, {"sort", "sort"},
         {"/B", "/data", "/a"}, "Sort by name"},
        {"an addition in path order brings back date order, the new record on top",
         {{"/b", 1}, {"/a", 2}, {"/c", 3}}, {"sort", "add /0-new"},
         {"/0-new", "/c", "/a", "/b"}, "Sort by name"},
        {"a deletion in path order keeps the rest in path order",
         {{"/b", 1}, {"/d", 2}, {"/a", 3}, {"/c", 4}}, {"sort", "delete /b"},
         {"/a", "/c", "/d"}, "Sort by date"},
        {"a deletion in date order keeps date order",
         {{"/b", 1}, {"/d", 2}, {"/a", 3}}, {"delete /d"},
         {"/a", "/b"}, "Sort by name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework ran SetUp once before the first case, so each case first closes what is
        // there and begins again with an empty folder. The framework's own TearDown closes the
        // last case.
        TearDown();
        SetUp();
        for (const auto& [path, seconds] : c.records)
            record(path, seconds);
        TALVENHistoryViewController& section = makeSection();
        for (const QString& step : c.steps) {
            if (step == QLatin1String("sort")) {
                button("sortButton")->click();
            } else if (step.startsWith(QLatin1String("add "))) {
                // mid(4) drops "add ", leaving the path. Second 1000 is later than the seconds
                // used in the cases, so the added record is the newest.
                record(step.mid(4), 1000);
            } else if (step.startsWith(QLatin1String("delete "))) {
                TALVENHistoryCellView* cell = cellShowing(step.mid(7));
                // A failed ASSERT leaves the whole test, not just this case, so the cell can be
                // used on the next line.
                ASSERT_TRUE(cell && cell->deleteButton());
                cell->deleteButton()->click();
            }
            settle();
        }
        EXPECT_EQ(paths(), c.expected);
        EXPECT_EQ(shownPaths(), c.expected);
        EXPECT_EQ(button("sortButton")->title(), c.sortTitle);
        EXPECT_EQ(section.sortByDateFlag(), c.sortTitle == QLatin1String("Sort by name"));
    }
}

// Each row tells what its stored result takes, the line under the table the
// count and the sum, and both follow a deletion.
TEST_F(HistorySectionTest, rowsAndTheLineUnderTheTableShowTheStoredSizes)
{
    // The sizes are decimal: 2,500,000 bytes show as 2.50 MB. The sum of 2,500,006 bytes rounds to
    // the same text, and once /big is deleted the six bytes of /small remain, shown as 0.01 KB.
    const ItemPointer big = record("/big", 1);
    const ItemPointer small = record("/small", 2);
    const ItemPointer missing = record("/missing", 3);
    {
        // The block closes the file, so its full size is on disk before the section is built.
        QFile result(TALVENHistoryItem::scanFilePathForKey(folder(), big->scanKey()));
        ASSERT_TRUE(result.open(QIODevice::WriteOnly | QIODevice::Truncate));
        result.write(QByteArray(2500000, 'r'));
    }
    // Only the file goes; the record stays in the store. Such a record still counts among the
    // recorded scans but adds nothing to the sum.
    ASSERT_TRUE(QFile::remove(TALVENHistoryItem::scanFilePathForKey(folder(), missing->scanKey())));
    makeSection();
    auto* total = qvariant_cast<QLabel*>(section_->property("storedTotalLabel"));
    ASSERT_TRUE(total);

    const std::pair<const char*, const char*> rows[] = {
        {"/big", "2.50 MB stored"}, {"/small", "0.01 KB stored"}, {"/missing", "result missing"}};
    for (const auto& [path, text] : rows) {
        TALVENHistoryCellView* cell = cellShowing(QString::fromLatin1(path));
        ASSERT_TRUE(cell && cell->storedSize()) << path;
        EXPECT_EQ(cell->storedSize()->text(), QString::fromLatin1(text)) << path;
    }
    EXPECT_EQ(total->text(), QStringLiteral("3 recorded scans, 2.50 MB stored"));

    cellShowing("/big")->deleteButton()->click();
    settle();
    EXPECT_EQ(total->text(), QStringLiteral("2 recorded scans, 0.01 KB stored"));
    cellShowing("/small")->deleteButton()->click();
    cellShowing("/missing")->deleteButton()->click();
    settle();
    // With no record left the line is empty, rather than a count of zero.
    EXPECT_EQ(total->text(), QString());
}

// A history that cannot be read is named in the note with the copy it was
// kept as, and the result files its records named come back as rows.
TEST_F(HistorySectionTest, aDamagedHistoryIsNamedInTheNoteAndItsResultsComeBack)
{
    // The store made by SetUp is closed first, so that the files prepared below are met by a store
    // that opens afresh.
    store_.reset();
    const QString key = TALVENHistoryItem::UUIDString();
    // A real tree archive under a new key, with no record naming it. Its root supplies the path of
    // the row that comes back, and its one file of 4000 bytes the total of 4.00 KB.
    auto root = VNTFileContainer::make("/home/u/Pictures", 0);
    root->appendItem("a.jpg", 4000);
    const QByteArray result = QFile::encodeName(TALVENHistoryItem::scanFilePathForKey(folder(), key));
    ASSERT_TRUE(VNTTreeArchive::writeRootToFile(*root, result.toStdString()));
    // Sets both the access and the modification time one hour back, 3600 seconds, so the result
    // does not look like one written just now.
    const timeval anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimes(result.constData(), anHourAgo), 0);
    {
        // The bytes do not form a readable history. The block closes the file so that they are on
        // disk before the store opens.
        QFile damaged(folder() + QStringLiteral("/scanHistory.archive"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("\x89VNTA\r\n\x1a damaged");
    }
    // Opening the store finds the damage and puts the old file aside; the path of that copy is
    // what the note has to name.
    store_ = TALVENHistoryStoreTesting::storeOnFolder(folder());
    const QString aside = store_->unreadableArchivePath();
    ASSERT_FALSE(aside.isEmpty());

    TALVENHistoryViewController& section = makeSection();
    auto* note = qvariant_cast<QLabel*>(section.property("noteLabel"));
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    // From the start; what was taken back may join it already.
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("The scan history could not be read; it was kept as %1.")
                                            .arg(aside)))
        << note->text().toStdString();

    // The taking back runs in the background, so the row is waited for rather than expected at
    // once. The note's second sentence may follow later than the row and gets a wait of its own
    // below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return section.historyArray().size() == 1; }, kWaitMs));
    EXPECT_EQ(paths(), std::vector<QString>{QStringLiteral("/home/u/Pictures")});
    EXPECT_EQ(section.historyArray()[0]->scanTotal(), QStringLiteral("4.00 KB"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return note->text().contains(QLatin1String("taken back")); }, kWaitMs));
    EXPECT_EQ(note->text(), QStringLiteral("The scan history could not be read; it was kept as %1. 1 scan was taken "
                                           "back from its stored result.")
                                .arg(aside));
    // A second store on the same folder reads from disk, so this checks the saved history and not
    // just what the first store holds in memory.
    EXPECT_EQ(TALVENHistoryStoreTesting::storeOnFolder(folder())->allItems().size(), 1u) << "and saved";
}

// Without anything to say the note takes no room.
TEST_F(HistorySectionTest, aSoundHistoryHasNoNote)
{
    record("/a", 1);
    TALVENHistoryViewController& section = makeSection();
    auto* note = qvariant_cast<QLabel*>(section.property("noteLabel"));
    ASSERT_TRUE(note);
    // The window itself is shown by makeSection(), so a false here means that the label is hidden,
    // not that its parent is.
    EXPECT_FALSE(note->isVisible());
    EXPECT_TRUE(section.noteText().isEmpty());
}

TEST_F(HistorySectionTest, eachReSortScrollsToTheTop)
{
    // Sixty rows are more than the view can show, so there is something to scroll. The numbers are
    // padded to two digits, as in /folder-07, which makes path order the same as number order.
    for (int i = 0; i < 60; ++i)
        record(QStringLiteral("/folder-%1").arg(i, 2, 10, QLatin1Char('0')), i);
    makeSection();
    // Two clicks cover both directions: into path order, then back to date order.
    for (int click = 0; click < 2; ++click) {
        table()->scrollRowToVisible(59);
        QCoreApplication::processEvents();
        // Makes sure the table really left the top; otherwise the check for 0 after the click
        // would pass without proving anything.
        ASSERT_GT(table()->verticalScrollBar()->value(), 0);
        button("sortButton")->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(table()->verticalScrollBar()->value(), 0) << click;
        EXPECT_EQ(table()->firstVisibleRow(), 0);
    }
}

TEST_F(HistorySectionTest, deleteAllRemovesEveryRecordAndItsFileWhileTheButtonWaits)
{
    std::vector<ItemPointer> items = {record("/x", 1), record("/y", 2), record("/z", 3)};
    TALVENHistoryViewController& section = makeSection();
    // Connected before the click, so the end of the deletion cannot be missed.
    QSignalSpy finished(&section, &TALVENHistoryViewController::deleteAllFinished);
    button("deleteButton")->click();
    // The flag and the disabled button are set within the click itself, before the deletion has
    // ended, so a second click cannot start another.
    EXPECT_TRUE(section.isDeletingAll());
    EXPECT_FALSE(button("deleteButton")->isEnabled());
    ASSERT_TRUE(finished.wait(kWaitMs));

    EXPECT_TRUE(button("deleteButton")->isEnabled());
    EXPECT_TRUE(section.historyArray().empty());
    EXPECT_EQ(table()->numberOfRows(), 0);
    EXPECT_TRUE(store_->allItems().empty());
    // Three removals, in the store's order, each with its result file gone.
    EXPECT_EQ(wiring_.removals(), (std::vector<QString>{items[0]->scanKey(), items[1]->scanKey(), items[2]->scanKey()}));
    // The shared pointers in items keep the records alive after the store has dropped them, so
    // their keys can still name the files to look for.
    for (const ItemPointer& item : items)
        EXPECT_FALSE(QFileInfo::exists(TALVENHistoryItem::scanFilePathForKey(folder(), item->scanKey())));
    // The history on disk is the empty list.
    EXPECT_TRUE(TALVENHistoryStoreTesting::storeOnFolder(folder())->allItems().empty());

    // Over an empty history it does nothing, and ends.
    button("deleteButton")->click();
    // The signal comes even with nothing to delete, so whoever waits for it is not left waiting;
    // the number of removals stays at 3.
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_EQ(wiring_.removals().size(), 3u);
}

TEST_F(HistorySectionTest, deletingARowWhoseRecordIsGoneChangesNothing)
{
    record("/kept", 1);
    ItemPointer gone = record("/gone", 2);
    makeSection();
    TALVENHistoryCellView* cell = cellShowing("/gone");
    ASSERT_TRUE(cell);
    // Removed behind the section's back, with no report reaching it.
    wiring_.setSection(nullptr);
    // The store drops the record and the wiring notes the removal, but the section keeps its row.
    // The count below is taken after this, so only a removal caused by the click would change it.
    store_->removeItem(gone);
    wiring_.setSection(section_.get());
    QFile file(store_->itemArchivePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The history's bytes before the click. The same bytes afterwards show that a deletion which
    // finds no record leaves the file's content as it was.
    const QByteArray before = file.readAll();
    file.close();
    const std::size_t removalsBefore = wiring_.removals().size();

    cell->deleteButton()->click();
    settle();
    EXPECT_EQ(wiring_.removals().size(), removalsBefore);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(paths(), (std::vector<QString>{"/gone", "/kept"}));

    // A removal report for a key the list does not hold only reloads.
    section_->reloadHistoryDelete(QStringLiteral("NO-SUCH-KEY"));
    settle();
    // The reload concerns the rows shown; the list is not read again from the store, or /gone
    // would have left it by now.
    EXPECT_EQ(paths(), (std::vector<QString>{"/gone", "/kept"}));
}

TEST_F(HistorySectionTest, theImageLoadsItsRecordByMouseAndByKeyboard)
{
    ItemPointer item = record("/srv/media", 5);
    makeSection();
    TALVENHistoryCellView* cell = cellOfRow(0);
    ASSERT_TRUE(cell && cell->imageView());
    QToolButton* image = cell->imageView();
    EXPECT_EQ(image->toolTip(), QStringLiteral("Load scan"));
    EXPECT_EQ(cell->scanKey(), item->scanKey());
    // Tab reaches it; a click does not take the keyboard.
    EXPECT_TRUE(image->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(image->focusPolicy() & Qt::ClickFocus);

    const QString expected = QStringLiteral("loadHistoryItem ") + item->scanKey();
    // Four ways to load: the mouse, Return, Enter on the keypad and Space. Each has to send one
    // request, so the list compared at the end holds the same text four times. A fifth entry would
    // mean that Ctrl+Return had loaded too.
    QTest::mouseClick(image, Qt::LeftButton);
    image->setFocus(Qt::TabFocusReason);
    QTest::keyClick(image, Qt::Key_Return);
    QTest::keyClick(image, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(image, Qt::Key_Space);
    settle();
    // With a modifier, Enter is not the load's.
    QTest::keyClick(image, Qt::Key_Return, Qt::ControlModifier);
    settle();
    EXPECT_EQ(wiring_.requests, (std::vector<QString>{expected, expected, expected, expected}));
}

// With two rows chosen, a row's own buttons act on that row alone; the
// chosen records stay chosen through a removal and a re-sort.
TEST_F(HistorySectionTest, withTwoRowsChosenLoadAndDeleteActOnTheirOwnRow)
{
    ItemPointer a = record("/a", 1);
    ItemPointer b = record("/b", 2);
    ItemPointer c = record("/c", 3);
    makeSection();
    // Newest first: c, b, a.
    const auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
        // Mouse events go to the viewport, because that is the widget which receives them in a Qt
        // scroll area, and rectOfRow() gives the row's place in it.
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, modifiers, table()->rectOfRow(row).center());
    };
    click(1, Qt::NoModifier);
    click(2, Qt::ControlModifier);
    // The second click, with Ctrl, adds to the choice instead of replacing it, so rows 1 and 2
    // stand for /b and /a. The checks below follow these two records, not the row numbers.
    ASSERT_EQ(table()->selectedRowIndexes(), (std::vector<int>{1, 2}));

    TALVENHistoryCellView* cell = cellShowing("/b");
    ASSERT_TRUE(cell);
    cell->imageView()->click();
    EXPECT_EQ(wiring_.requests, (std::vector<QString>{QStringLiteral("loadHistoryItem ") + b->scanKey()}));
    EXPECT_EQ(table()->selectedRowIndexes(), (std::vector<int>{1, 2}));

    // The top row, not chosen, removed: b and a move up and stay chosen.
    cellShowing("/c")->deleteButton()->click();
    settle();
    EXPECT_EQ(paths(), (std::vector<QString>{"/b", "/a"}));
    EXPECT_EQ(table()->selectedRowIndexes(), (std::vector<int>{0, 1}));
    // By name: a, b; still both.
    section_->sortClicked();
    EXPECT_EQ(paths(), (std::vector<QString>{"/a", "/b"}));
    EXPECT_EQ(table()->selectedRowIndexes(), (std::vector<int>{0, 1}));
    // One of the chosen removed: the other alone stays chosen.
    cellShowing("/a")->deleteButton()->click();
    settle();
    EXPECT_EQ(paths(), (std::vector<QString>{"/b"}));
    EXPECT_EQ(table()->selectedRowIndexes(), (std::vector<int>{0}));
    EXPECT_EQ(section_->historyArray()[0]->scanKey(), b->scanKey());
    // The last chosen record removed: nothing chosen, rather than another row.
    record("/d", 4);
    settle();
    cellShowing("/b")->deleteButton()->click();
    settle();
    EXPECT_EQ(paths(), (std::vector<QString>{"/d"}));
    EXPECT_TRUE(table()->selectedRowIndexes().empty());
    EXPECT_FALSE(section_->compareButton()->isEnabled());
}

TEST_F(HistorySectionTest, theScanButtonAsksForAFolderScan)
{
    makeSection();
    // The property is called refreshButton, although the button's title is Scan and it asks for a
    // new scan.
    TALVENButton* scan = button("refreshButton");
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->title(), QStringLiteral("Scan"));
    scan->click();
    EXPECT_EQ(wiring_.requests, std::vector<QString>{QStringLiteral("scanClicked")});
}

TEST_F(HistorySectionTest, cellsShowDamagedAndAwkwardRecordsOnOneLine)
{
    // A record read from a history that lacked every key but the key.
    auto bare = std::make_shared<TALVENHistoryItem>();
    // The item has neither path, total nor date, but it does need a key. It is added without a
    // save of its own; the first record() below saves it along with the rest.
    bare->setScanKey(TALVENHistoryItem::UUIDString());
    store_->addItem(bare);
    // 411 characters, 7 + 400 + 4, with a recognisable start and end so that shortening in the
    // middle can be checked.
    const QString longPath = QStringLiteral("/start-") + QString(400, QLatin1Char('x')) + QStringLiteral("-end");
    record(longPath, 3);
    record(QStringLiteral("/two\nlines\there"), 2);
    record(QStringLiteral("/bad-\xFFFD-bytes/<b>bold</b>"), 1, QStringLiteral("<i>7.00 KB</i>"));
    makeSection();

    struct Case {
        QString path;
        QString shownWhole;  // the one-line form; what the tooltip says
        QString total;
    };
    // In the order of the rows: seconds 3, 2 and 1, then the record without a date.
    const std::vector<Case> cases = {
        {longPath, longPath, QStringLiteral("1.00 KB")},
        {QStringLiteral("/two\nlines\there"), QStringLiteral("/two\u23CElines\u21E5here"), QStringLiteral("1.00 KB")},
        {QStringLiteral("/bad-\xFFFD-bytes/<b>bold</b>"), QStringLiteral("/bad-\xFFFD-bytes/<b>bold</b>"),
         QStringLiteral("<i>7.00 KB</i>")},
        {QString(), QString(), QString()},
    };
    // Newest first; the record without a date is the oldest.
    ASSERT_EQ(paths().size(), cases.size());
    for (std::size_t row = 0; row < cases.size(); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.shownWhole.toStdString());
        EXPECT_EQ(paths()[row], c.path);
        TALVENHistoryCellView* cell = cellOfRow(static_cast<int>(row));
        ASSERT_TRUE(cell);
        QLabel* path = cell->scanPath();
        // Plain text format makes the label show tags in a path or total as typed. With automatic
        // detection, a name such as <b>bold</b> could be drawn as formatting.
        EXPECT_EQ(path->textFormat(), Qt::PlainText);
        EXPECT_EQ(cell->scanTotal()->textFormat(), Qt::PlainText);
        EXPECT_FALSE(path->text().contains(QLatin1Char('\n')));
        // The tooltip is read as rich text and turned back into plain text. Had the path not been
        // escaped, its <b> tags would vanish here and the compare would fail. It holds the whole
        // path even where the label is shortened.
        EXPECT_EQ(QTextDocumentFragment::fromHtml(path->toolTip()).toPlainText(), c.shownWhole);
        EXPECT_EQ(cell->scanTotal()->text(), c.total);
        if (c.path == longPath) {
            // The label keeps both ends of a long path and puts an ellipsis, U+2026, between them;
            // 411 characters come down to fewer than 200.
            EXPECT_LT(path->text().size(), 200);
            EXPECT_TRUE(path->text().startsWith(QLatin1String("/start-")));
            EXPECT_TRUE(path->text().endsWith(QLatin1String("-end")));
            EXPECT_TRUE(path->text().contains(QChar(0x2026)));
        } else {
            EXPECT_EQ(path->text(), c.shownWhole);
        }
        // Row 0 was recorded at second 3, row 1 at 2 and row 2 at 1, hence 3 - row. The record
        // without a date shows an empty text instead of some default date.
        if (c.path.isEmpty())
            EXPECT_EQ(cell->scanDate()->text(), QString());
        else
            EXPECT_EQ(cell->scanDate()->text(), DateFormatter::mediumDateShortTime(at(3 - static_cast<int>(row))));
    }
}

TEST(HistoryCellText, controlCharactersBecomeVisibleSymbolsOnOneLine)
{
    // Each character is replaced on its own, so "\r\n" gives two symbols. The Unicode separators
    // U+2028, U+2029 and U+0085 count as line breaks too, and other control characters become
    // U+FFFD. Text outside the basic plane, such as the emoji, passes unchanged. The literal after
    // \x07 is split because the d and e of "del" would otherwise be read as further hex digits.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("/a\r\nb"), QStringLiteral("/a\u23CE\u23CEb")},
        {QStringLiteral("/a\u2028b\u2029c\u0085d"), QStringLiteral("/a\u23CEb\u23CEc\u23CEd")},
        {QStringLiteral("/tab\there"), QStringLiteral("/tab\u21E5here")},
        {QString::fromUtf8("/bell\x07" "del\x7f"), QStringLiteral("/bell\uFFFDdel\uFFFD")},
        {QStringLiteral("/plain/caf\u00E9 \U0001F600"), QStringLiteral("/plain/caf\u00E9 \U0001F600")},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TALVENHistoryCellView::oneLineText(text), expected) << text.toStdString();
}

TEST_F(HistorySectionTest, ofTwoRecordsWithOneKeyTheRemovalTakesTheFirstRow)
{
    ItemPointer older = record("/older", 1);
    auto twin = std::make_shared<TALVENHistoryItem>(QStringLiteral("/newer"), QStringLiteral("2.00 KB"));
    // Gives both records the same key. The twin is one second newer, so it stands in the first row
    // and is the one that a removal by key takes from the list.
    twin->setScanKey(older->scanKey());
    twin->setScanDate(at(2));
    store_->addItem(twin);
    makeSection();
    ASSERT_EQ(paths(), (std::vector<QString>{"/newer", "/older"}));
    section_->reloadHistoryDelete(older->scanKey());
    settle();
    EXPECT_EQ(paths(), std::vector<QString>{"/older"});
}

TEST_F(HistorySectionTest, tenThousandRecordsKeepOnlyTheCellsOnScreen)
{
    // Added directly instead of through record(), which would write a result file and save the
    // growing history ten thousand times.
    for (int i = 0; i < 10000; ++i) {
        auto item = std::make_shared<TALVENHistoryItem>(QStringLiteral("/data/%1").arg(i), QStringLiteral("1.00 KB"));
        item->setScanDate(at(i));
        store_->addItem(item);
    }
    makeSection();
    EXPECT_EQ(table()->numberOfRows(), 10000);
    // Rows as tall as the cell, so that no cell covers its neighbour.
    EXPECT_GE(table()->rowHeight(), cellOfRow(0)->minimumHeight());
    // The number of cells at the top is the measure for the jumps below. It has to stay far under
    // the number of rows, or memory would grow with the length of the history.
    const int cellsAtTop = table()->cellWidgetCount();
    EXPECT_LT(cellsAtTop, 60);
    // Far jumps in both directions. Item i has date at(i), so with the newest first row r shows
    // /data/(9999 - r); row 7777 shows /data/2222. The margin of 30 allows for some extra cells
    // but not for a new set kept after each jump.
    for (int row : {5000, 9999, 0, 7777}) {
        table()->scrollRowToVisible(row);
        QCoreApplication::processEvents();
        auto* cell = qobject_cast<TALVENHistoryCellView*>(table()->viewAtRow(row));
        ASSERT_TRUE(cell) << row;
        EXPECT_EQ(cell->fullPathText(), QStringLiteral("/data/%1").arg(9999 - row));
        EXPECT_LE(table()->cellWidgetCount(), cellsAtTop + 30) << row;
    }
}

TEST_F(HistorySectionTest, onTenSevenCellsComeFromTheCellFileAndTheButtonsAreInTheirOldMode)
{
    // Made before the section, so that the view, its buttons and its cells are built under the
    // older system's settings. It stays in force until the test body ends.
    OldSystemPreferences oldSystem;
    record("/old/system", 1);
    makeSection();
    for (const char* name : {"sortButton", "deleteButton", "refreshButton"})
        EXPECT_TRUE(button(name)->run10p7Mode()) << name;
    TALVENHistoryCellView* cell = cellOfRow(0);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->scanPath() && cell->imageView() && cell->deleteButton());
    EXPECT_EQ(cell->fullPathText(), QStringLiteral("/old/system"));
    EXPECT_EQ(cell->identifier(), QStringLiteral("TALVENHistoryCell"));
    // Loading the cell file with the section as its owner woke it again; it
    // set itself up once all the same.
    EXPECT_EQ(button("sortButton")->title(), QStringLiteral("Sort by name"));
    cell->deleteButton()->click();
    settle();
    EXPECT_TRUE(paths().empty());
}

TEST_F(HistorySectionTest, aRowPastTheEndHasNoCell)
{
    record("/only", 1);
    makeSection();
    // With one record only row 0 exists. Row 1 is the first past the end, and -1 stands for no
    // row; both give null rather than reading outside the list.
    for (int row : {1, 2, -1})
        EXPECT_EQ(section_->viewForTableColumn(table(), 0, row), nullptr) << row;
    EXPECT_EQ(section_->numberOfRowsInTableView(table()), 1);
}

// Additions come from a scanning thread while the user re-sorts and deletes
// rows; every change of the list runs on the main thread, so the rows end
// as the store's records, in the order the sort button says.
TEST_F(HistorySectionTest, additionsFromAnotherThreadWhileTheUserSortsAndDeletes)
{
    for (int i = 0; i < 20; ++i)
        record(QStringLiteral("/start/%1").arg(i), i);
    makeSection();
    // Atomic, since one thread sets it while the other reads it in the loop condition.
    std::atomic<bool> done{false};
    // Adds 60 records, newer than the first 20. The pause of 2 ms spreads the additions over at
    // least 120 ms, so that they fall between the user's actions instead of arriving all at once.
    std::thread scanning([this, &done] {
        for (int i = 0; i < 60; ++i) {
            auto item = std::make_shared<TALVENHistoryItem>(QStringLiteral("/added/%1").arg(i), QStringLiteral("1 KB"));
            item->setScanDate(at(100 + i));
            store_->addItem(item);
            store_->saveChanges();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        done = true;
    });
    // A fixed seed gives the same sequence of numbers in each run, though how the two threads
    // interleave still varies.
    std::mt19937 random(7);
    while (!done) {
        // About one action in three sorts and the others delete a random row. The row count is
        // checked first, because a remainder by zero would be undefined.
        if (random() % 3 == 0) {
            button("sortButton")->click();
        } else if (table()->numberOfRows() > 0) {
            // Fetching the cell runs events, so a waiting addition or removal can change the list
            // after the row was picked. The cell may then be missing, which is why it is checked.
            TALVENHistoryCellView* cell = cellOfRow(static_cast<int>(random() % table()->numberOfRows()));
            if (cell && cell->deleteButton())
                cell->deleteButton()->click();
        }
        QCoreApplication::processEvents();
    }
    // The thread has to end before the results are read, and before done and the thread object go
    // out of scope.
    scanning.join();
    // One last sort puts the rows in a known order and takes the table back to the top, which the
    // compare with the cells on screen needs.
    button("sortButton")->click();
    settle();

    std::vector<ItemPointer> expected = store_->allItems();
    // The expected order is worked out from the store's records, apart from the section. The last
    // argument is false for date order, newest first, and true for path order.
    TALVENHistoryItem::sortItems(expected, section_->sortByDateFlag() ? QStringLiteral("scanDate") : QStringLiteral("scanPath"),
                                 !section_->sortByDateFlag());
    std::vector<QString> expectedPaths;
    for (const ItemPointer& item : expected)
        expectedPaths.push_back(item->scanPath());
    EXPECT_EQ(paths(), expectedPaths);
    EXPECT_EQ(table()->numberOfRows(), static_cast<int>(expectedPaths.size()));
    const std::vector<QString> shown = shownPaths();
    ASSERT_FALSE(shown.empty());
    // Only the rows that fit are on screen, so the cells are compared with the beginning of the
    // expected list, as many as are shown.
    EXPECT_EQ(shown, std::vector<QString>(expectedPaths.begin(), expectedPaths.begin() + shown.size()));
}

// --- The cell file ---------------------------------------------------------------

TEST(HistoryCellNib, theFirstCellOfTheFileOrNone)
{
    // This test does not use the fixture and may run alone, so it registers the classes itself.
    registerControlClasses();
    TableView::registerInterfaceClasses();
    TALVENHistoryCellView::registerInterfaceClass();
    // A second class name for the same cell type. It lets the file below list its own cells
    // without touching the real cell file.
    NibLoader::registerObjectFactory(QStringLiteral("HistoryCellTwin"), [](QObject* parent) -> QObject* {
        return new TALVENHistoryCellView(qobject_cast<QWidget*>(parent));
    });
    TemporaryFolder folder;
    folder.writeText("NoHistoryCell.ui",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\"><class>NoHistoryCell</class>"
                     "<widget class=\"QWidget\" name=\"plain\"/></ui>\n");
    // The nibObjects property lists further top-level objects as class:name pairs divided by
    // spaces. Both cells are built from it, and the loader has to return the first.
    folder.writeText("TwoHistoryCells.ui",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\"><class>TwoHistoryCells</class>"
                     "<widget class=\"QWidget\" name=\"plain\"><property name=\"nibObjects\" stdset=\"0\">"
                     "<string>HistoryCellTwin:firstCell HistoryCellTwin:secondCell</string></property></widget></ui>\n");
    NibLoader::addBundleFolder(QString::fromStdString(folder.path()));
    QObject owner;
    // A file without a cell and a name without a file both give null, so a caller has one failure
    // to check for.
    EXPECT_EQ(TALVENHistoryCellView::tableCellViewWithNibNamed(QStringLiteral("NoHistoryCell"), &owner), nullptr);
    EXPECT_EQ(TALVENHistoryCellView::tableCellViewWithNibNamed(QStringLiteral("NoSuchHistoryCell"), &owner), nullptr);
    std::unique_ptr<TALVENHistoryCellView> first(
        TALVENHistoryCellView::tableCellViewWithNibNamed(QStringLiteral("TwoHistoryCells"), &owner));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->objectName(), QStringLiteral("firstCell"));
    // Without a parent the cell belongs to the caller, so the unique_ptr is the one to delete it.
    EXPECT_EQ(first->parent(), nullptr);
    // The real file: one cell with every outlet.
    std::unique_ptr<TALVENHistoryCellView> real(
        TALVENHistoryCellView::tableCellViewWithNibNamed(QStringLiteral("TALVENHistoryCell"), &owner));
    ASSERT_TRUE(real);
    EXPECT_TRUE(real->imageView() && real->scanPath() && real->scanTotal() && real->scanDate() && real->deleteButton());
    // The list of bundle folders is shared by the whole process. The temporary folder is taken out
    // again, because it is deleted at the end of this test and later lookups should not search
    // there.
    QStringList folders = NibLoader::bundleFolders();
    folders.removeAll(QString::fromStdString(folder.path()));
    NibLoader::setBundleFolders(folders);
}

// --- Dates -----------------------------------------------------------------------

TEST(HistoryDates, mediumDateAndShortTimeOfTheLocale)
{
    struct Case {
        const char* locale;
        QDateTime moment;  // local time
        const char* expected;
    };
    // Built without a time zone, so these are local times and the expected texts hold on a machine
    // in any zone.
    const QDateTime evening(QDate(2023, 11, 14), QTime(22, 13, 20));
    const QDateTime morning(QDate(2024, 1, 5), QTime(9, 5));
    // The morning case has a one-digit day, month and hour to show the padding: German writes
    // 05.01.2024 09:05, Japanese pads the date but not the hour, 9:05, and American English pads
    // neither.
    const std::vector<Case> cases = {
        {"en_US", evening, "Nov 14, 2023 10:13 PM"},
        {"en_US", morning, "Jan 5, 2024 9:05 AM"},
        {"de_DE", evening, "14.11.2023 22:13"},
        {"de_DE", morning, "05.01.2024 09:05"},
        {"ja_JP", evening, "2023/11/14 22:13"},
        {"ja_JP", morning, "2024/01/05 9:05"},
    };
    for (const Case& c : cases) {
        const QString text = DateFormatter::mediumDateShortTime(c.moment, QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(text.toStdString(), std::string(c.expected)) << c.locale;
    }
    // The same moment given in UTC shows in local time.
    EXPECT_EQ(DateFormatter::mediumDateShortTime(evening.toUTC(), QLocale(QStringLiteral("de_DE"))),
              QStringLiteral("14.11.2023 22:13"));
    // An invalid date gives an empty text; the rows of records without a date rely on this.
    EXPECT_EQ(DateFormatter::mediumDateShortTime(QDateTime(), QLocale(QStringLiteral("en_US"))), QString());
    EXPECT_EQ(DateFormatter::mediumDatePattern(QLocale(QStringLiteral("en_US"))), QStringLiteral("MMM d, y"));
    // The section uses the system's locale.
    EXPECT_EQ(TALVENHistoryViewController::dateText(evening), DateFormatter::mediumDateShortTime(evening, QLocale::system()));
}

} // namespace
