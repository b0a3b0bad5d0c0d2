// The main window as the application starts it: set-up, the sidebar and
// tabs, the scan-running alert and the calls forwarded to the sections, the
// preview panel from the sidebar, the divider on old systems, and the links.
// The window controller's calls on the sections are recorded, and the rate
// alert, the launcher and the URL opener are answered without side effects.

#include "app/AppLaunch.h"
#include "app/AppRegistration.h"
#include "app/TALVENAppDelegate.h"
#include "app/TALVENRate.h"
#include "app/TALVENWindow.h"
#include "app/TALVENWindowController.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/Launcher.h"
#include "platform/NibLoader.h"
#include "platform/OpenPanel.h"
#include "platform/PreviewPanel.h"
#include "platform/TableCellView.h"
#include "platform/UserDefaults.h"
#include "tests/support/qt/InstalledDesktop.h"

#include "VantoryBuildInfo.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QStringList>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Starts the application's main window inside the test program and works it with clicks, keys and
// direct calls on the controller and delegate. A launch sets the hooks for alerts, links and
// programs, loads the interface file, attaches the delegate, finishes launching and then looks up
// the objects that came out of it. By default the controller is a recording subclass that notes
// its calls on the sections instead of carrying them out; tests of the sections themselves ask for
// the real one. Settings and hooks are shared by the whole process, so tests set them before
// launching and teardown clears the hooks.
class RecordingWindowController : public TALVENWindowController {
    Q_OBJECT

public:
    using TALVENWindowController::TALVENWindowController;

    // The answer isFolderScanRunning gives, set by the tests; atomic, so that a thread other than
    // the test's may ask.
    std::atomic<bool> scanRunning{false};
    QStringList loadedKeys;
    int scansStarted = 0;

    // The history calls may come from any thread.
    std::mutex mutex;
    // Filled together with historyThreads under the mutex, so the same index in both lists belongs
    // to the same call. Readers take the mutex too.
    QStringList historyCalls;
    std::vector<std::thread::id> historyThreads;

protected:
    bool isFolderScanRunning() const override { return scanRunning.load(); }
    // The base class is not called here or in the other recording overrides, so no record is
    // loaded and no scan starts. What remains visible is the controller's own part: the alert, the
    // tab and the sidebar row.
    void loadHistoryItemInScanSection(const QString& key) override { loadedKeys << key; }
    void startScanInScanSection() override { ++scansStarted; }
    void reloadHistoryInHistorySection() override { recordHistory(QStringLiteral("reloadHistory")); }
    void reloadHistoryDeleteInHistorySection(const QString& key) override
    {
        recordHistory(QStringLiteral("reloadHistoryDelete ") + key);
    }

private:
    // Takes the thread id inside the call itself, so a call that had been passed to another thread
    // would show that thread and not the caller's.
    void recordHistory(const QString& call)
    {
        std::lock_guard lock(mutex);
        historyCalls << call;
        historyThreads.push_back(std::this_thread::get_id());
    }
};

// Holds one launched application at a time. The window, controller and delegate pointers are
// looked up in it and do not own anything, so they are valid only until the application is reset.
class MainWindowTest : public ::testing::Test {
protected:
    // Recorded puts the recording controller in place of the application's; Real leaves the
    // application's own, and controller is then null.
    enum class Sections { Recorded, Real };

    // Launches as the entry point does, with the rate alert answered "Not now".
    void launch(Sections sections = Sections::Recorded)
    {
        registerApplicationClasses();
        // Registered after the application's own classes and under the name of the real
        // controller, so that loading the interface file makes the recorder. If it did not, the
        // cast further down would give null and the launch would fail its check.
        if (sections == Sections::Recorded)
            NibLoader::registerObjectClass<RecordingWindowController>(QStringLiteral("TALVENWindowController"));
        // Set before the application finishes launching, because the rate question can come during
        // the launch. Without a runner a real message box appears.
        if (answersRateAlert) {
            TALVENRate::setAlertRunner([this](const Alert& alert) {
                rateAlerts.push_back(alert.messageText());
                return Alert::SecondButtonReturn;
            });
        }
        // Returning true tells the launcher that the link was opened, so the tests see the path of
        // a successful open while no browser starts.
        Launcher::setUrlOpener([this](const QUrl& url) {
            openedUrls.push_back(url);
            return true;
        });
        // Each entry is the program followed by its arguments, so value(0) of an entry is the
        // program's name.
        Launcher::setProgramStarter([this](const QString& program, const QStringList& arguments) {
            startedPrograms.push_back(QStringList{program} + arguments);
            return true;
        });
        application = std::make_unique<Application>();
        ASSERT_TRUE(application->loadMainInterfaceFile(QString::fromLatin1(kMainInterfaceFile)));
        attachApplicationDelegate(*application);
        application->finishLaunching();
        // Looked up by the base class, which finds either kind of controller. The cast that
        // follows gives null for the real one, so tests with real sections go through
        // realController.
        realController = application->findObject<TALVENWindowController>();
        controller = qobject_cast<RecordingWindowController*>(realController);
        window = application->findObject<TALVENWindow>();
        delegate = application->findObject<TALVENAppDelegate>();
        ASSERT_TRUE(realController && window && delegate);
        ASSERT_TRUE(controller || sections == Sections::Real);
        // Simulated clicks and keys, and checks of what is on screen, need the window to be shown
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    void SetUp() override
    {
        // The defaults outlive a single test. With both rate keys gone the launch count starts at
        // 0, so no rate question comes unless a test stores a count for it.
        for (const char* key : {"TALVENRate_version_num", "TALVENRate_run_count", "websiteURL", "googlePlusURL",
                                "frameForNonFullScreenMode"})
            UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(key));
        // Every application the window may start is "installed"; a test
        // that wants fewer puts its own desktop here before launching.
        desktop = vantory::test::InstalledDesktop::everything();
    }

    void TearDown() override
    {
        // The message box and the panel are found through the window, so they are closed while the
        // application still owns it.
        if (window) {
            if (QMessageBox* box = Alert::visibleAlert(window))
                box->done(0);
            OpenPanel::cancelVisiblePanel(window);
        }
        // The preview panel is shared and does not belong to this fixture; left open, it would
        // still be visible to the next test.
        if (PreviewPanel::sharedPreviewPanelExists() && PreviewPanel::sharedPreviewPanel()->isVisible())
            PreviewPanel::sharedPreviewPanel()->orderOut();
        application.reset();
        // The window and controller went with the application; a test that
        // tears down and sets up again between launches must not reach them.
        realController = nullptr;
        controller = nullptr;
        window = nullptr;
        delegate = nullptr;
        desktop.reset();
        // The callbacks capture this fixture and are kept in static hooks, so they must be cleared
        // before the fixture is destroyed.
        TALVENRate::setAlertRunner({});
        Launcher::setUrlOpener({});
        Launcher::setProgramStarter({});
    }

    std::unique_ptr<Application> application;
    TALVENWindowController* realController = nullptr;
    // Null after a launch with real sections.
    RecordingWindowController* controller = nullptr;
    TALVENWindow* window = nullptr;
    TALVENAppDelegate* delegate = nullptr;
    // false: the rate alert comes as the user sees it, a real box.
    bool answersRateAlert = true;
    // Decides which programs and file types count as installed. A test that replaces it resets the
    // old one first.
    std::unique_ptr<vantory::test::InstalledDesktop> desktop;
    std::vector<QString> rateAlerts;
    std::vector<QUrl> openedUrls;
    std::vector<QStringList> startedPrograms;
};

#include "controls/TALVENTitleView.h"
#include "drives/TALVENDriveViewController.h"
#include "folders/TALVENHomeViewController.h"
#include "folders/TALVENScanViewController.h"
#include "history/TALVENHistoryViewController.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QSignalSpy>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStackedWidget>

#include <cstdlib>

namespace {

// Searches the whole tree below the window and gives null when no action has that name.
QAction* menuItem(QWidget* window, const char* name)
{
    return window->findChild<QAction*>(QString::fromLatin1(name));
}

// Item views take mouse events on their viewport, and the row's rectangle is used in those
// coordinates.
void clickSidebarRow(TableView* table, int row)
{
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->rectOfRow(row).center());
}

// Sets VANTORY_SYSTEM_VERSION for one scope.
class ForcedVersion {
public:
    // The last argument lets the forced version replace one that is already in the environment.
    explicit ForcedVersion(const char* version) { setenv("VANTORY_SYSTEM_VERSION", version, 1); }
    ~ForcedVersion() { unsetenv("VANTORY_SYSTEM_VERSION"); }
};

} // namespace

TEST_F(MainWindowTest, startsOnTheDrivesTabInTheGreyWindowWithItsTitleView)
{
    launch();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(controller->outlineTable()->selectedRow(), 0);
    EXPECT_EQ(controller->tabView()->currentIndex(), 0);
    EXPECT_EQ(delegate->windowController(), controller);
    EXPECT_FALSE(controller->firstRunFlag());

    // QColor compares 16-bit components, so the expected grey has to be made from the same
    // fractions. 0.36718 gives 24063, whereas the nearest 8-bit grey, 94, is held as 24158 and
    // would not be equal.
    const QColor grey = QColor::fromRgbF(0.36718f, 0.36718f, 0.36718f, 1.0f);
    EXPECT_EQ(window->palette().color(QPalette::Active, QPalette::Window), grey);
    EXPECT_TRUE(window->autoFillBackground());

    TALVENTitleView* title = controller->titleView();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->geometry(), window->rect());
    EXPECT_EQ(title->titleBarHeight(), window->titleBarHeight());
    // Behind everything else: the strip's menus and buttons are in front.
    EXPECT_EQ(window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(0), title);
    // A point in the middle of the strip, four pixels down, must hit something other than the
    // title view, which shows that it does not cover the strip.
    EXPECT_NE(window->childAt(window->width() / 2, 4), title);

    // No event loop runs between this and the next check, so the title view has to follow within
    // the resize itself.
    window->resize(window->width() + 130, window->height() + 70);
    EXPECT_EQ(title->geometry(), window->rect());

    // Each section's view sits in the tab of its index.
    const std::vector<ViewController*> sections = {controller->driveViewController(), controller->homeViewController(),
                                                   controller->scanViewController(),
                                                   controller->historyViewController()};
    // The list is in tab order, which is also the order of the sidebar rows: 0 drives, 1 home
    // folder, 2 folder scan, 3 history.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(sections[i] && sections[i]->view()) << i;
        EXPECT_TRUE(controller->tabView()->widget(i)->isAncestorOf(sections[i]->view())) << i;
    }
    // SetUp removed the stored count, so this launch stands at 0, below the 3 at which the
    // question starts.
    EXPECT_TRUE(rateAlerts.empty());
    // Closing the window ends the application.
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
}

TEST_F(MainWindowTest, laterAwakeningsChangeNothing)
{
    launch();
    TALVENTitleView* title = controller->titleView();
    ViewController* drives = controller->driveViewController();
    // Moves away from the starting tab, so that a second set-up which went back to tab 0 would be
    // noticed.
    clickSidebarRow(controller->outlineTable(), 3);
    // The first awakening happened during the launch. This one must keep the existing views: a
    // second title view would raise the count below to 2.
    controller->awakeFromNib();
    EXPECT_EQ(controller->titleView(), title);
    EXPECT_EQ(controller->driveViewController(), drives);
    EXPECT_EQ(window->findChildren<TALVENTitleView*>().size(), 1);
    EXPECT_EQ(controller->tabView()->currentIndex(), 3);
}

TEST_F(MainWindowTest, clickingASidebarRowShowsItsTab)
{
    launch();
    TableView* sidebar = controller->outlineTable();
    ASSERT_EQ(sidebar->numberOfRows(), 4);
    // Each row differs from the one before it, and the first differs from the starting row 0, so
    // no check passes without the click having worked. The walk ends on row 3, which the checks
    // after the loop expect.
    for (int row : {3, 1, 2, 0, 3}) {
        clickSidebarRow(sidebar, row);
        EXPECT_EQ(sidebar->selectedRow(), row);
        EXPECT_EQ(controller->tabView()->currentIndex(), row);
    }
    // Nothing beside the rows, and no way of leaving the selection empty.
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, QPoint(10, sidebar->viewport()->height() - 3));
    EXPECT_EQ(sidebar->selectedRow(), 3);
    // Clearing the selection by code is refused as well; otherwise a tab would be shown with no
    // row marked for it.
    sidebar->deselectAll();
    EXPECT_EQ(sidebar->selectedRow(), 3);
    EXPECT_EQ(controller->tabView()->currentIndex(), 3);
}

TEST_F(MainWindowTest, sidebarCellsByRowAndNoneOutside)
{
    launch();
    TableView* sidebar = controller->outlineTable();
    const char* identifiers[] = {"DriveCell", "FolderCell", "ScanCell", "HistoryCell"};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(TALVENWindowController::sidebarIdentifierForRow(row), QString::fromLatin1(identifiers[row]));
        auto* cell = qobject_cast<TableCellView*>(sidebar->viewAtRow(row));
        ASSERT_TRUE(cell) << row;
        EXPECT_EQ(cell->identifier(), QString::fromLatin1(identifiers[row]));
        EXPECT_FALSE(cell->labelTexts().isEmpty());
    }
    // One below the first row, one past the last, and one far outside: each must give no cell.
    for (int row : {-1, 4, 100})
        EXPECT_EQ(controller->viewForTableColumn(sidebar, 0, row), nullptr) << row;
    // The count does not come from the table passed in, so null gives 4 as well.
    EXPECT_EQ(controller->numberOfRowsInTableView(nullptr), 4);
}

TEST_F(MainWindowTest, loadingARecordWhileAFolderScanRunsShowsTheAlertAndStays)
{
    launch();
    // Starts from tab 1, so that a wrong move to the folder-scan tab, 2, would show.
    clickSidebarRow(controller->outlineTable(), 1);
    controller->scanRunning = true;
    // Goes from the delegate to the controller, which asks isFolderScanRunning before it loads.
    // The call returns with the alert already up, so the box can be examined on the next line.
    delegate->loadHistoryItem(QStringLiteral("K-1"));

    QMessageBox* box = Alert::visibleAlert(window);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Vantory Message"));
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("There is a scan currently running.\nPlease try again after the scan completes."));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons()[0]->text(), QStringLiteral("ok"));
    EXPECT_TRUE(controller->loadedKeys.isEmpty());
    EXPECT_EQ(controller->tabView()->currentIndex(), 1);
    EXPECT_EQ(controller->outlineTable()->selectedRow(), 1);

    EXPECT_TRUE(Alert::answerVisibleAlert(window, Alert::FirstButtonReturn));
    // The box may take a turn of the event loop to go away after it is answered, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Alert::visibleAlert(window) == nullptr; }));
    // Answering the message does not go on with the refused load: the tab is still the one from
    // before.
    EXPECT_EQ(controller->tabView()->currentIndex(), 1);
}

TEST_F(MainWindowTest, loadingARecordGoesToTheFolderScanTab)
{
    launch();
    clickSidebarRow(controller->outlineTable(), 3);
    // A running home-folder scan is no folder scan: nothing blocks.
    delegate->loadHistoryItem(QStringLiteral("0F1E-UUID"));
    // The load also moves the tab and the sidebar row, and the two must agree: both go from 3 to
    // 2.
    EXPECT_EQ(controller->loadedKeys, QStringList{QStringLiteral("0F1E-UUID")});
    EXPECT_EQ(controller->tabView()->currentIndex(), 2);
    EXPECT_EQ(controller->outlineTable()->selectedRow(), 2);
    EXPECT_EQ(Alert::visibleAlert(window), nullptr);
}

TEST_F(MainWindowTest, theHistoryScanButtonStartsAFolderScanUnlessOneRuns)
{
    launch();
    clickSidebarRow(controller->outlineTable(), 3);
    controller->scanRunning = true;
    delegate->scanClicked();
    EXPECT_TRUE(Alert::visibleAlert(window));
    EXPECT_EQ(controller->scansStarted, 0);
    EXPECT_EQ(controller->tabView()->currentIndex(), 3);
    // Closes the message, so that the second attempt starts with no box over the window.
    Alert::visibleAlert(window)->done(0);

    controller->scanRunning = false;
    // The history section's own button goes through the delegate.
    auto* scanButton = controller->historyViewController()->view()->findChild<QAbstractButton*>(
        QStringLiteral("refreshButton"));
    ASSERT_TRUE(scanButton);
    // The count goes from 0 to 1 here, which also shows that the refused attempt above was not
    // kept and started later.
    scanButton->click();
    EXPECT_EQ(controller->scansStarted, 1);
    EXPECT_EQ(controller->tabView()->currentIndex(), 2);
    EXPECT_EQ(controller->outlineTable()->selectedRow(), 2);
}

// With the sections themselves: the history section's scan button reaches
// the folder-scan section through the delegate and opens its folder picker.
TEST_F(MainWindowTest, theHistoryScanButtonOpensTheFolderPickerOnTheWindow)
{
    // Needs the real sections, because the recorder would only count the start and no folder
    // picker would open.
    launch(Sections::Real);
    clickSidebarRow(realController->outlineTable(), 3);
    auto* scanButton = realController->historyViewController()->view()->findChild<QAbstractButton*>(
        QStringLiteral("refreshButton"));
    ASSERT_TRUE(scanButton);
    scanButton->click();
    EXPECT_EQ(realController->tabView()->currentIndex(), 2);
    EXPECT_EQ(realController->outlineTable()->selectedRow(), 2);
    // The picker may open after the click has returned, so it is waited for. Cancelling it must
    // leave no scan running.
    EXPECT_TRUE(QTest::qWaitFor([&] { return OpenPanel::visiblePanel(window) != nullptr; }));
    EXPECT_TRUE(OpenPanel::cancelVisiblePanel(window));
    EXPECT_FALSE(realController->scanViewController()->isScanRunningNow());
}

TEST_F(MainWindowTest, historyCallsArePassedOnAtOnceOnTheCallersThread)
{
    launch();
    std::thread::id scanningThread;
    // The thread is joined before anything is read, and no event loop runs in between. A call
    // queued for the main thread would therefore be absent from the list.
    std::thread scanning([&] {
        scanningThread = std::this_thread::get_id();
        delegate->historyStoreUpdated();
        delegate->reloadHistoryDelete(QStringLiteral("gone-key"));
    });
    scanning.join();
    // The recorder's lists are guarded by this mutex, and the lock is held until the checks are
    // done.
    std::lock_guard lock(controller->mutex);
    EXPECT_EQ(controller->historyCalls,
              (QStringList{QStringLiteral("reloadHistory"), QStringLiteral("reloadHistoryDelete gone-key")}));
    ASSERT_EQ(controller->historyThreads.size(), 2u);
    EXPECT_EQ(controller->historyThreads[0], scanningThread);
    EXPECT_EQ(controller->historyThreads[1], scanningThread);
}

TEST_F(MainWindowTest, spaceInTheSidebarTogglesThePreviewPanel)
{
    launch();
    TableView* sidebar = controller->outlineTable();
    sidebar->setFocus();
    clickSidebarRow(sidebar, 1);
    // The same key is sent to the sidebar twice: the first press opens the panel and the second
    // closes it, although the panel is open by then.
    QTest::keyClick(sidebar, Qt::Key_Space);
    ASSERT_TRUE(PreviewPanel::sharedPreviewPanelExists());
    EXPECT_TRUE(PreviewPanel::sharedPreviewPanel()->isVisible());
    QTest::keyClick(sidebar, Qt::Key_Space);
    EXPECT_FALSE(PreviewPanel::sharedPreviewPanel()->isVisible());
    // Type-select goes on: the selection and the tab are untouched by the space.
    EXPECT_EQ(sidebar->selectedRow(), 1);
    EXPECT_EQ(controller->tabView()->currentIndex(), 1);
}

TEST_F(MainWindowTest, theDividerCannotBeDraggedAndTheSidebarKeepsItsWidth)
{
    launch();
    QSplitter* split = controller->splitView();
    ASSERT_EQ(split->count(), 2);
    EXPECT_FALSE(split->handle(1)->isEnabled());
    const int sidebar = split->sizes()[0];
    // All 200 extra pixels must go to the right-hand part, index 1, as the two answers below also
    // say.
    window->resize(window->width() + 200, window->height());
    EXPECT_EQ(split->sizes()[0], sidebar);
    EXPECT_TRUE(controller->splitViewShouldAdjustSizeOfSubview(1));
    EXPECT_FALSE(controller->splitViewShouldAdjustSizeOfSubview(0));
}

// A system version that counts as old for the divider; name becomes part of the test's name.
struct DividerCase {
    const char* name;
    const char* version;
};

class OldSystemDividerTest : public MainWindowTest, public ::testing::WithParamInterface<DividerCase> {};

TEST_P(OldSystemDividerTest, sitsAt240AfterLaunchAndEveryResize)
{
    // Set before the launch, so that the forced version already holds for the position checked
    // straight after it. It stays in force until the test body ends.
    ForcedVersion forced(GetParam().version);
    launch();
    QSplitter* split = controller->splitView();
    EXPECT_EQ(split->sizes()[0], TALVENWindowController::kOldSystemDividerPosition);
    // The file lets the sidebar be 200 to 240 wide; start it elsewhere.
    split->setSizes({200, split->width() - 200});
    // The divider was just moved to 200, so finding it back at its fixed position must be the work
    // of this resize. Here the window grows both ways.
    window->resize(window->width() + 90, window->height() + 10);
    EXPECT_EQ(split->sizes()[0], TALVENWindowController::kOldSystemDividerPosition);
    split->setSizes({200, split->width() - 200});
    // The same from a narrower window with its height unchanged, so the correction does not depend
    // on the window growing.
    window->resize(window->width() - 60, window->height());
    EXPECT_EQ(split->sizes()[0], TALVENWindowController::kOldSystemDividerPosition);
}

INSTANTIATE_TEST_SUITE_P(Systems, OldSystemDividerTest,
                         ::testing::Values(DividerCase{"Lion", "10.7"}, DividerCase{"MountainLion", "10.8.4"}),
                         [](const ::testing::TestParamInfo<DividerCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, onNewerSystemsCodeLeavesTheDividerAlone)
{
    // The lowest version tested on the new side of the limit, next to the old 10.7 and 10.8.4.
    ForcedVersion forced("10.9");
    launch();
    QSplitter* split = controller->splitView();
    // 210 lies inside the range the sidebar allows but is not the old systems' position, so any
    // correction by code would be visible.
    split->setSizes({210, split->width() - 210});
    window->resize(window->width() + 90, window->height());
    // Called again by hand after the resize, so both occasions for moving the divider are covered
    // before the check.
    controller->windowLoaded();
    EXPECT_EQ(split->sizes()[0], 210);
}

TEST_F(MainWindowTest, theRateAlertIsAnsweredNotNowWithoutABox)
{
    UserDefaults::standardUserDefaults().setObject(QStringLiteral(VANTORY_VERSION),
                                                   QStringLiteral("TALVENRate_version_num"));
    // The launch moves 2 to 3, the first count that asks. The runner answers "Not now", which is
    // why the count reads 0 below.
    UserDefaults::standardUserDefaults().setInteger(2, QStringLiteral("TALVENRate_run_count"));
    launch();
    ASSERT_EQ(rateAlerts.size(), 1u);
    EXPECT_EQ(rateAlerts[0], QStringLiteral("Vantory - Rate and Review"));
    ASSERT_TRUE(controller->rateAndReview());
    EXPECT_EQ(controller->rateAndReview()->getRunCount(), 0);
    EXPECT_EQ(controller->rateAndReview()->appId(), QStringLiteral(VANTORY_APP_ID));
}

// The fourth start: the question comes over the main window once that is on
// screen, never alone before it, and Escape or the box's close button answer
// "Not now". A watcher finds the box whenever it comes (also inside a
// blocking show), notes what was on screen and answers as the user would;
// when the box stays up after that it clicks "Not now" itself, so that a
// box that ignores the keys does not block the test.
TEST_F(MainWindowTest, theRateAlertComesOverTheShownWindowAndEscapeOrCloseAnswerNotNow)
{
    enum class Answer { Escape, CloseButton };
    // Each way of closing the box gets a launch of its own, with the stored count set to 2 again
    // so that the question comes.
    for (const Answer answer : {Answer::Escape, Answer::CloseButton}) {
        SCOPED_TRACE(answer == Answer::Escape ? "Escape" : "close button");
        UserDefaults::standardUserDefaults().setObject(QStringLiteral(VANTORY_VERSION),
                                                       QStringLiteral("TALVENRate_version_num"));
        UserDefaults::standardUserDefaults().setInteger(2, QStringLiteral("TALVENRate_run_count"));
        // Must be set before the launch, which then installs no alert runner and lets a real
        // message box appear.
        answersRateAlert = false;

        struct Seen {
            bool found = false;
            bool windowWasVisible = false;
            bool overTheWindow = false;
            bool modal = false;
            bool answeredByTheKey = false;
        };
        // Shared with the watcher's callback, which keeps its own copy of the pointer; the other
        // locals are captured by reference and live until the round ends.
        auto seen = std::make_shared<Seen>();
        // Turns null when the box is deleted, so a box that is gone after its answer can be told
        // from one that is still up.
        QPointer<QMessageBox> answeredBox;
        // A timer rather than code after the launch, because its ticks also arrive while a
        // blocking box runs its own event loop. It is therefore started before launch.
        QTimer watcher;
        watcher.setInterval(5);
        QObject::connect(&watcher, &QTimer::timeout, [&, seen] {
            // A later tick than the one that answered, so the key or the close has had time to
            // take effect.
            if (seen->found) {
                // Still up after the key or the close button: answer it.
                seen->answeredByTheKey = !answeredBox || !answeredBox->isVisible();
                // The box is known to exist inside this branch, since a deleted one counts as
                // answered.
                if (!seen->answeredByTheKey) {
                    for (QAbstractButton* button : answeredBox->buttons())
                        if (button->text() == QStringLiteral("Not now"))
                            button->click();
                }
                // Stopping is also the signal the test waits for after the launch.
                watcher.stop();
                return;
            }
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(top);
                // Passes over other windows, hidden boxes and messages that are not the rate
                // question.
                if (!box || !box->isVisible() || !box->text().contains(QStringLiteral("Rate and Review")))
                    continue;
                TALVENWindow* main = nullptr;
                for (QWidget* other : QApplication::topLevelWidgets())
                    if (auto* w = qobject_cast<TALVENWindow*>(other))
                        main = w;
                // All that is noted about the box is taken before it is answered, because the
                // answer may close and delete it. A tick that comes in during the answer then
                // takes the branch above.
                seen->found = true;
                seen->windowWasVisible = main && main->isVisible();
                seen->overTheWindow = main && box->parentWidget() == main;
                seen->modal = box->windowModality() == Qt::ApplicationModal;
                answeredBox = box;
                if (answer == Answer::Escape)
                    QTest::keyClick(box, Qt::Key_Escape);
                else
                    box->close();
                return;
            }
        });
        watcher.start();
        launch();
        // Ends when the watcher has stopped. The limit of ten seconds makes a question that never
        // comes a failure instead of a hang.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.isActive(); }, 10000));
        EXPECT_TRUE(seen->found);
        EXPECT_TRUE(seen->windowWasVisible);
        EXPECT_TRUE(seen->overTheWindow);
        EXPECT_TRUE(seen->modal);
        EXPECT_TRUE(seen->answeredByTheKey);
        EXPECT_EQ(controller->rateAndReview()->getRunCount(), 0);
        // A new reader on the settings file shows that the 0 was written to it and is not merely
        // held in memory.
        EXPECT_EQ(UserDefaults(UserDefaults::standardFilePath()).integerForKey(QStringLiteral("TALVENRate_run_count")), 0);
        EXPECT_TRUE(openedUrls.empty());
        // Run by hand to end this round's application and prepare a clean fixture for the next.
        // GoogleTest calls TearDown once more at the end, when no window is left, which the null
        // pointers allow for.
        TearDown();
        SetUp();
    }
}

// A click on a scan's notification: the window comes back from wherever it
// was and shows that result, loading the record when the folder-scan tab
// shows another one, but not while a scan runs there.
TEST_F(MainWindowTest, aScanNotificationsClickRaisesTheWindowOnThatResult)
{
    launch();
    const QString key = QStringLiteral("2F6A0C1E-0000-4000-8000-000000000001");
    // Minimised first, so that bringing the window back is part of what the click must do.
    window->showMinimized();
    // The first argument chooses the section, false for the folder scan and true for the home
    // folder. The key names the record to load.
    controller->showScanResult(false, key, QString());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(controller->tabView()->currentIndex(), int(TALVENWindowController::FolderScan));
    EXPECT_EQ(controller->outlineTable()->selectedRow(), int(TALVENWindowController::FolderScan));
    EXPECT_EQ(controller->loadedKeys, QStringList{key});

    // A home-folder result changes the tab and row but loads no record, so the list of loaded keys
    // still has its single entry at the end.
    controller->showScanResult(true, QString(), QString());
    EXPECT_EQ(controller->tabView()->currentIndex(), int(TALVENWindowController::HomeFolder));
    EXPECT_EQ(controller->outlineTable()->selectedRow(), int(TALVENWindowController::HomeFolder));

    // A cancelled scan has no record; a running scan keeps the tab as it is.
    controller->showScanResult(false, QString(), QString());
    controller->scanRunning = true;
    // The key is given but must not be loaded while the scan runs. The tab is the folder scan
    // again from the call before this one.
    controller->showScanResult(false, key, QString());
    EXPECT_EQ(controller->tabView()->currentIndex(), int(TALVENWindowController::FolderScan));
    EXPECT_EQ(controller->loadedKeys, QStringList{key});
    EXPECT_EQ(Alert::visibleAlert(window), nullptr) << "no scan-running alert for a click";
}

TEST_F(MainWindowTest, fullScreenMenuItemFollowsTheMode)
{
    launch();
    QAction* item = menuItem(window, "fullscreenMenuItem");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), QStringLiteral("Enter &Full Screen"));
    item->trigger();
    // The title changes once the desktop has granted the state, and the
    // item leaves again only once the animation in has ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return item->text() == QStringLiteral("Exit &Full Screen"); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isFullScreen() && !window->fullScreenTransitionRunning(); }));
    item->trigger();
    // On the way out the title changes within the trigger itself, while the window's state follows
    // later and is waited for.
    EXPECT_EQ(item->text(), QStringLiteral("Enter &Full Screen"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isFullScreen(); }));
}

TEST_F(MainWindowTest, linksWithoutAnAddressAreHiddenAndTheOthersOpenTheirSetting)
{
    // Stored before the launch, so the website item has an address to be shown for; SetUp had
    // removed the key.
    UserDefaults::standardUserDefaults().setObject(QStringLiteral("https://example.org/vantory"),
                                                   QStringLiteral("websiteURL"));
    launch();
    // None of these four has an address here, so all are hidden, whereas the website, help and
    // store items stay.
    for (const char* hidden : {"googleMenuItem", "facebookMenuItem", "twitterMenuItem", "supportMenuItem"})
        EXPECT_FALSE(menuItem(window, hidden)->isVisible()) << hidden;
    for (const char* shown : {"websiteMenuItem", "helpMenuItem", "storeMenuItem"})
        EXPECT_TRUE(menuItem(window, shown)->isVisible()) << shown;

    menuItem(window, "websiteMenuItem")->trigger();
    menuItem(window, "storeMenuItem")->trigger();
    // A hidden item's action opens nothing even when reached by code.
    controller->googleClicked();
    // Website and store make two; a third entry would mean that the hidden item's action had
    // opened something.
    ASSERT_EQ(openedUrls.size(), 2u);
    EXPECT_EQ(openedUrls[0], QUrl(QStringLiteral("https://example.org/vantory")));
    // With no store prefix set, the menu item opens the same kind of address as a "Yes" to the
    // rate question.
    EXPECT_EQ(openedUrls[1].toEncoded(), QByteArray("appstream:" VANTORY_APP_ID));
}

TEST_F(MainWindowTest, helpOpensTheManualThatComesWithTheApplication)
{
    // SetUp does not clear this key, and a value left in the defaults would open instead of the
    // installed manual.
    UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("helpURL"));
    launch();
    // The tests run from the build tree, which holds the manual beside the
    // programs as an installation does.
    menuItem(window, "helpMenuItem")->trigger();
    ASSERT_EQ(openedUrls.size(), 1u);
    ASSERT_TRUE(openedUrls[0].isLocalFile());
    // Canonical paths are compared, so symbolic links and ".." parts make no difference.
    EXPECT_EQ(QFileInfo(openedUrls[0].toLocalFile()).canonicalFilePath(),
              QFileInfo(QStringLiteral(VANTORY_BINARY_DIR "/share/vantory/manual/index.html")).canonicalFilePath());
    // A missing file has an empty canonical path, so two missing files would pass the comparison
    // above. Opening and reading this one shows that the manual is there.
    QFile manual(openedUrls[0].toLocalFile());
    ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
    EXPECT_TRUE(manual.readAll().contains("<title>Vantory Help</title>"));

    // Set after the launch and used by the very next call, so the address is looked up when help
    // is opened, not once at the start.
    UserDefaults::standardUserDefaults().setObject(QStringLiteral("https://help.example.org/"), QStringLiteral("helpURL"));
    controller->openWebHelp();
    // Removed before the assertions, which may end the test early and would leave the key for
    // later tests.
    UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("helpURL"));
    ASSERT_EQ(openedUrls.size(), 2u);
    EXPECT_EQ(openedUrls[1], QUrl(QStringLiteral("https://help.example.org/")));
}

// Nothing to open them with: Go's three items and the drives' Disk Utility
// button are disabled and say what to install; once the tools are there,
// the menu's next opening and the next drive listing enable them again.
TEST_F(MainWindowTest, withoutTheirToolsTheApplicationItemsAreDisabledAndSayWhatToInstall)
{
    // Reset first, because an assignment alone would build the new desktop while the old one is
    // alive and then run the old one's destructor last. The later replacements follow the same
    // order.
    desktop.reset();
    // The first list holds the installed programs and the second the file types that have an
    // application; both are empty here.
    desktop = std::make_unique<vantory::test::InstalledDesktop>(QStringList{}, QStringList{});
    launch(Sections::Real);
    TALVENDriveViewController* drives = realController->driveViewController();
    ASSERT_TRUE(drives && drives->launchButton());
    struct Item {
        const char* name;
        // A package name that the disabled item's tooltip must mention.
        const char* install;
    };
    const Item items[] = {{"diskUtilityMenuItem", "gnome-disk-utility"},
                          {"filesMenuItem", "xdg-utils"},
                          {"systemSettingsMenuItem", "gnome-control-center"}};
    for (const Item& item : items) {
        SCOPED_TRACE(item.name);
        QAction* action = menuItem(window, item.name);
        ASSERT_TRUE(action);
        EXPECT_FALSE(action->isEnabled());
        EXPECT_TRUE(action->toolTip().contains(QLatin1String(item.install))) << action->toolTip().toStdString();
        // Triggering a disabled item by code must start nothing either, which is checked after the
        // loop.
        action->trigger();
    }
    EXPECT_TRUE(startedPrograms.empty());
    // The menu is found by its contents: the one on the bar that holds the Files item.
    QMenu* go = nullptr;
    for (QAction* title : window->findChild<QMenuBar*>()->actions())
        if (title->menu() && title->menu()->actions().contains(menuItem(window, "filesMenuItem")))
            go = title->menu();
    ASSERT_TRUE(go);
    // Qt menus do not show their items' tooltips unless this is switched on, and the hint about
    // what to install would stay unseen.
    EXPECT_TRUE(go->toolTipsVisible());
    EXPECT_FALSE(drives->launchButton()->isEnabled());
    EXPECT_TRUE(drives->launchButton()->toolTip().contains(QLatin1String("gnome-disk-utility")))
        << drives->launchButton()->toolTip().toStdString();
    EXPECT_TRUE(drives->launchButton()->accessibleDescription().contains(QLatin1String("No disk utility is installed")));

    // A file manager alone is not enough for Files: xdg-open opens it.
    desktop.reset();
    desktop = std::make_unique<vantory::test::InstalledDesktop>(QStringList{}, QStringList{QStringLiteral("inode/directory")});
    // Sent by hand in place of opening the menu. It makes the items look again at what is
    // installed.
    emit go->aboutToShow();
    EXPECT_TRUE(menuItem(window, "filesMenuItem")->toolTip().contains(QLatin1String("xdg-utils")));
    desktop.reset();
    desktop = std::make_unique<vantory::test::InstalledDesktop>(QStringList{QStringLiteral("xdg-open")}, QStringList{});
    // The opposite half is missing now, and the hint changes with it: xdg-open is there but
    // nothing handles folders.
    emit go->aboutToShow();
    EXPECT_TRUE(menuItem(window, "filesMenuItem")->toolTip().contains(QLatin1String("No file manager is installed")));

    desktop.reset();
    desktop = vantory::test::InstalledDesktop::everything();
    emit go->aboutToShow();
    for (const Item& item : items) {
        EXPECT_TRUE(menuItem(window, item.name)->isEnabled()) << item.name;
        EXPECT_TRUE(menuItem(window, item.name)->toolTip().isEmpty() || !menuItem(window, item.name)->toolTip().contains(QLatin1String("install")))
            << item.name;
    }
    // The drives' button follows a new listing and not the menu. The number is noted before the
    // refresh so that the wait cannot be satisfied by the listing from the launch.
    const int listed = drives->scansInstalled();
    drives->refreshClicked();
    ASSERT_TRUE(QTest::qWaitFor([&] { return drives->scansInstalled() > listed && !drives->isScanRunning(); }, 10000));
    EXPECT_TRUE(drives->launchButton()->isEnabled());
    EXPECT_EQ(drives->launchButton()->toolTip(), QStringLiteral("Open the disk utility"));
    drives->launchButton()->click();
    // Exactly one start in the whole test, so the earlier triggers on disabled items left nothing
    // behind.
    ASSERT_EQ(startedPrograms.size(), 1u);
    EXPECT_EQ(startedPrograms[0].value(0), QStringLiteral("gnome-disks"));
}

// Help with no browser to show it: one message naming the cause, nothing opened.
TEST_F(MainWindowTest, helpWithoutABrowserSaysSoAndOpensNothing)
{
    UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("helpURL"));
    desktop.reset();
    // Files can be opened on this desktop, but no application is registered for web pages, which
    // is what separates this case from a missing xdg-open.
    desktop = std::make_unique<vantory::test::InstalledDesktop>(QStringList{QStringLiteral("xdg-open")},
                                                                QStringList{QStringLiteral("inode/directory")});
    launch();
    menuItem(window, "helpMenuItem")->trigger();
    EXPECT_TRUE(openedUrls.empty());
    QMessageBox* box = Alert::visibleAlert(window);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("No web browser is installed"))) << box->informativeText().toStdString();
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("firefox-esr"))) << box->informativeText().toStdString();
    // The first message is closed so that the one found below must come from the second call.
    ASSERT_TRUE(Alert::answerVisibleAlert(window, Alert::FirstButtonReturn));

    // The same for a help page on the web.
    UserDefaults::standardUserDefaults().setObject(QStringLiteral("https://help.example.org/"), QStringLiteral("helpURL"));
    controller->openWebHelp();
    UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("helpURL"));
    EXPECT_TRUE(openedUrls.empty());
    ASSERT_TRUE(Alert::visibleAlert(window));
    EXPECT_TRUE(Alert::visibleAlert(window)->informativeText().contains(QStringLiteral("No web browser is installed")));
}

TEST_F(MainWindowTest, helpWithoutAnInstalledManualOpensNothingAndSaysWhy)
{
    UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("helpURL"));
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // Points the application's data folder at an empty one, so the manual is not found. It must be
    // set before the launch and the click on Help.
    qputenv("VANTORY_DATA_DIR", QFile::encodeName(empty.path()));
    // Qt takes a plain function as message handler, so the lambda cannot capture and the list has
    // to be static. A static keeps its contents between runs of the test, hence the clear.
    static QStringList warnings;
    warnings.clear();
    // Installed before the launch, so a warning from starting up would be counted too and break
    // the check for exactly one.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg)
            warnings << text;
    });
    launch();
    menuItem(window, "helpMenuItem")->trigger();
    // The handler and the environment are put back before the checks, so that a failed one cannot
    // leave them changed for the next test.
    qInstallMessageHandler(previous);
    qunsetenv("VANTORY_DATA_DIR");

    EXPECT_TRUE(openedUrls.empty());
    ASSERT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("manual/index.html is not installed"))) << warnings[0].toStdString();
    // The message must also name the folder that was searched, so the user can tell where the
    // manual was expected.
    EXPECT_TRUE(warnings[0].contains(empty.path())) << warnings[0].toStdString();
}

TEST_F(MainWindowTest, theGoMenuStartsTheDesktopsApplications)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // The setting is a command line in which quotes keep spaces together: it splits into my-disks,
    // --device and /dev/disk by id, three parts and not five.
    defaults.setObject(QStringLiteral("my-disks --device \"/dev/disk by id\""), QStringLiteral("diskUtilityCommand"));
    launch();
    menuItem(window, "diskUtilityMenuItem")->trigger();
    menuItem(window, "filesMenuItem")->trigger();
    menuItem(window, "systemSettingsMenuItem")->trigger();
    // Removed as soon as the command has been used, ahead of assertions that could end the test
    // early.
    defaults.removeObjectForKey(QStringLiteral("diskUtilityCommand"));

    ASSERT_EQ(startedPrograms.size(), 3u);
    EXPECT_EQ(startedPrograms[0],
              (QStringList{QStringLiteral("my-disks"), QStringLiteral("--device"), QStringLiteral("/dev/disk by id")}));
    EXPECT_EQ(startedPrograms[1], (QStringList{QStringLiteral("xdg-open"), QDir::homePath()}));
    // The settings program depends on the desktop, so no name is required, just that one was
    // started.
    EXPECT_FALSE(startedPrograms[2].value(0).isEmpty());
    EXPECT_TRUE(openedUrls.empty());
}

// Holding the space bar in any of the tables opens the panel once: the
// press counts, its repeats do not, whichever table has the keyboard.
TEST_F(MainWindowTest, holdingTheSpaceBarInAnyTableOpensThePanelOnce)
{
    launch(Sections::Real);
    struct Case {
        const char* name;
        TableView* table;
    };
    // Gives null when the section, its view or its table is missing, so the caller can report it
    // as a failure.
    auto sectionTable = [](ViewController* section) {
        return section && section->view() ? section->view()->findChild<TableView*>(QStringLiteral("tableView")) : nullptr;
    };
    const Case cases[] = {
        {"sidebar", realController->outlineTable()},
    };
    // A folder table previews its selected row (TALVENFolderSectionKeysTest);
    // with none selected (no result yet) the space bar opens nothing.
    TableView* folders = sectionTable(realController->scanViewController());
    ASSERT_TRUE(folders);
    // Hidden first, so that the check after the key press speaks for this press alone.
    PreviewPanel::sharedPreviewPanel()->orderOut();
    QTest::keyClick(folders, Qt::Key_Space);
    EXPECT_FALSE(PreviewPanel::sharedPreviewPanel()->isVisible());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.table);
        PreviewPanel* panel = PreviewPanel::sharedPreviewPanel();
        panel->orderOut();
        // The event is built by hand because the repeat flag has to be set: it is what tells a
        // held key from a new press.
        auto space = [&](bool repeat, QWidget* to) {
            QKeyEvent event(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), repeat);
            QCoreApplication::sendEvent(to, &event);
        };
        space(false, c.table);
        EXPECT_TRUE(panel->isVisible());
        // Once the panel is open, the repeats may reach either it or the table, so both get them.
        for (int i = 0; i < 6; ++i) {
            space(true, c.table);
            space(true, panel);
        }
        EXPECT_TRUE(panel->isVisible()) << "a repeat closed the panel";
        // Not marked as a repeat, so it counts as a new press and toggles the panel shut.
        space(false, c.table);
        EXPECT_FALSE(panel->isVisible()) << "the next press closes it";
    }
}

// Every menu title and every item has a letter of its own, so each is one
// Alt+letter and one letter away.
TEST_F(MainWindowTest, everyMenuAndMenuItemHasALetterOfItsOwn)
{
    launch();
    QMenuBar* bar = window->findChild<QMenuBar*>();
    ASSERT_TRUE(bar);
    // Holds the letters of the titles on the bar; each menu gets a set of its own below, because
    // two different menus may use the same letter.
    QSet<int> titleLetters;
    for (QAction* title : bar->actions()) {
        // Gives Alt and the letter after the ampersand, as Alt+F for "Enter &Full Screen", and an
        // empty sequence when the text has none.
        const QKeySequence letter = QKeySequence::mnemonic(title->text());
        ASSERT_FALSE(letter.isEmpty()) << title->text().toStdString();
        EXPECT_FALSE(titleLetters.contains(letter[0].toCombined())) << title->text().toStdString();
        titleLetters.insert(letter[0].toCombined());
        ASSERT_TRUE(title->menu());
        QSet<int> itemLetters;
        for (QAction* item : title->menu()->actions()) {
            // A separator has no text to take a letter from and cannot be chosen.
            if (item->isSeparator())
                continue;
            const QKeySequence itemLetter = QKeySequence::mnemonic(item->text());
            ASSERT_FALSE(itemLetter.isEmpty()) << item->text().toStdString();
            EXPECT_FALSE(itemLetters.contains(itemLetter[0].toCombined())) << item->text().toStdString();
            itemLetters.insert(itemLetter[0].toCombined());
        }
    }
    // Six titles with six different letters. The number also guards against an empty bar, for
    // which the loop would pass without checking anything.
    EXPECT_EQ(titleLetters.size(), 6);
}

// Keyboard only: Alt and a title's letter open its menu, an item's letter
// chooses it; F10 opens the first menu on its first item.
TEST_F(MainWindowTest, everyMenuItemCanBeChosenFromTheKeyboard)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Gives the Disk Utility item a known command to start, so the recorded program can be
    // compared by name.
    defaults.setObject(QStringLiteral("my-disks"), QStringLiteral("diskUtilityCommand"));
    launch();
    window->activateWindow();
    // Key presses for the menu bar depend on the window being active, so the test goes no further
    // until it is.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QMenuBar* bar = window->findChild<QMenuBar*>();
    ASSERT_TRUE(bar);

    // The mnemonic includes Alt, and the mask takes it off to leave the bare key: Alt+G becomes G.
    // The caller adds Alt again for a title and leaves it out for an item.
    auto letterOf = [](const QAction* action) {
        return Qt::Key(QKeySequence::mnemonic(action->text())[0].toCombined() & ~Qt::KeyboardModifierMask);
    };

    // One item end to end: Alt+G, D starts the disk utility.
    QAction* goTitle = nullptr;
    for (QAction* title : bar->actions())
        if (title->menu() && title->menu()->objectName() == QLatin1String("goMenu"))
            goTitle = title;
    ASSERT_TRUE(goTitle);
    QTest::keyClick(window, letterOf(goTitle), Qt::AltModifier);
    QMenu* go = goTitle->menu();
    // The next key must go to the open menu, so the test waits until that menu is the active
    // popup.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == go; }));
    QTest::keyClick(go, Qt::Key_D);
    defaults.removeObjectForKey(QStringLiteral("diskUtilityCommand"));
    ASSERT_EQ(startedPrograms.size(), 1u);
    EXPECT_EQ(startedPrograms[0], QStringList{QStringLiteral("my-disks")});

    // F10, Down, Return: the second item of the first menu.
    QMenu* first = bar->actions().at(0)->menu();
    QTest::keyClick(window, Qt::Key_F10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == first; }));
    // The first item is already marked when F10 opens the menu, so a single Down reaches the
    // second, the store item.
    EXPECT_EQ(first->activeAction(), menuItem(window, "preferencesMenuItem"));
    QTest::keyClick(first, Qt::Key_Down);
    EXPECT_EQ(first->activeAction(), menuItem(window, "storeMenuItem"));
    QTest::keyClick(first, Qt::Key_Return);
    ASSERT_EQ(openedUrls.size(), 1u);
    EXPECT_EQ(openedUrls[0].toEncoded(), QByteArray("appstream:" VANTORY_APP_ID));

    // Every visible item, each reached by its two letters. Their actions are
    // let go of here: this is about the keys (Quit would end the test).
    for (QAction* title : bar->actions()) {
        // The menus are walked as they stand at this moment; hidden, disabled and separator
        // entries are passed over, so the letters tested are those a user could press now.
        for (QAction* item : title->menu()->actions()) {
            // A disabled item (Undo with nothing to undo) cannot be chosen.
            if (item->isSeparator() || !item->isVisible() || !item->isEnabled())
                continue;
            SCOPED_TRACE(item->text().toStdString());
            // Cuts all connections to the item's signal, so the spy has to be made afterwards or
            // it would be cut off too. The items do nothing from here on, so checks of their
            // effects belong above this loop.
            QObject::disconnect(item, &QAction::triggered, nullptr, nullptr);
            QSignalSpy chosen(item, &QAction::triggered);
            QTest::keyClick(window, letterOf(title), Qt::AltModifier);
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == title->menu(); }));
            QTest::keyClick(title->menu(), letterOf(item));
            EXPECT_EQ(chosen.count(), 1);
            // An open menu would take the next title's Alt+letter for itself, so it must have
            // closed before the loop goes on.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !QApplication::activePopupWidget(); }));
        }
    }
}

#include "TALVENWindowControllerTest.moc"
