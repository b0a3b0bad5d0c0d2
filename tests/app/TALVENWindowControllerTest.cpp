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

#include "VantoryBuildInfo.h"

#include <QDir>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class RecordingWindowController : public TALVENWindowController {
    Q_OBJECT

public:
    using TALVENWindowController::TALVENWindowController;

    std::atomic<bool> scanRunning{false};
    QStringList loadedKeys;
    int scansStarted = 0;

    // The history calls may come from any thread.
    std::mutex mutex;
    QStringList historyCalls;
    std::vector<std::thread::id> historyThreads;

protected:
    bool isFolderScanRunning() const override { return scanRunning.load(); }
    void loadHistoryItemInScanSection(const QString& key) override { loadedKeys << key; }
    void startScanInScanSection() override { ++scansStarted; }
    void reloadHistoryInHistorySection() override { recordHistory(QStringLiteral("reloadHistory")); }
    void reloadHistoryDeleteInHistorySection(const QString& key) override
    {
        recordHistory(QStringLiteral("reloadHistoryDelete ") + key);
    }

private:
    void recordHistory(const QString& call)
    {
        std::lock_guard lock(mutex);
        historyCalls << call;
        historyThreads.push_back(std::this_thread::get_id());
    }
};

class MainWindowTest : public ::testing::Test {
protected:
    enum class Sections { Recorded, Real };

    // Launches as the entry point does, with the rate alert answered "Not now".
    void launch(Sections sections = Sections::Recorded)
    {
        registerApplicationClasses();
        if (sections == Sections::Recorded)
            NibLoader::registerObjectClass<RecordingWindowController>(QStringLiteral("TALVENWindowController"));
        TALVENRate::setAlertRunner([this](const Alert& alert) {
            rateAlerts.push_back(alert.messageText());
            return Alert::SecondButtonReturn;
        });
        Launcher::setUrlOpener([this](const QUrl& url) {
            openedUrls.push_back(url);
            return true;
        });
        Launcher::setProgramStarter([this](const QString& program, const QStringList& arguments) {
            startedPrograms.push_back(QStringList{program} + arguments);
            return true;
        });
        application = std::make_unique<Application>();
        ASSERT_TRUE(application->loadMainInterfaceFile(QString::fromLatin1(kMainInterfaceFile)));
        attachApplicationDelegate(*application);
        application->finishLaunching();
        realController = application->findObject<TALVENWindowController>();
        controller = qobject_cast<RecordingWindowController*>(realController);
        window = application->findObject<TALVENWindow>();
        delegate = application->findObject<TALVENAppDelegate>();
        ASSERT_TRUE(realController && window && delegate);
        ASSERT_TRUE(controller || sections == Sections::Real);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    void SetUp() override
    {
        for (const char* key : {"TALVENRate_version_num", "TALVENRate_run_count", "websiteURL", "googlePlusURL",
                                "frameForNonFullScreenMode"})
            UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(key));
    }

    void TearDown() override
    {
        if (window) {
            if (QMessageBox* box = Alert::visibleAlert(window))
                box->done(0);
            OpenPanel::cancelVisiblePanel(window);
        }
        if (PreviewPanel::sharedPreviewPanelExists() && PreviewPanel::sharedPreviewPanel()->isVisible())
            PreviewPanel::sharedPreviewPanel()->orderOut();
        application.reset();
        TALVENRate::setAlertRunner({});
        Launcher::setUrlOpener({});
        Launcher::setProgramStarter({});
    }

    std::unique_ptr<Application> application;
    TALVENWindowController* realController = nullptr;
    RecordingWindowController* controller = nullptr;
    TALVENWindow* window = nullptr;
    TALVENAppDelegate* delegate = nullptr;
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

QAction* menuItem(QWidget* window, const char* name)
{
    return window->findChild<QAction*>(QString::fromLatin1(name));
}

void clickSidebarRow(TableView* table, int row)
{
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->rectOfRow(row).center());
}

// Sets VANTORY_SYSTEM_VERSION for one scope.
class ForcedVersion {
public:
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

    const QColor grey = QColor::fromRgbF(0.36718f, 0.36718f, 0.36718f, 1.0f);
    EXPECT_EQ(window->palette().color(QPalette::Active, QPalette::Window), grey);
    EXPECT_TRUE(window->autoFillBackground());

    TALVENTitleView* title = controller->titleView();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->geometry(), window->rect());
    EXPECT_EQ(title->titleBarHeight(), window->titleBarHeight());
    // Behind everything else: the strip's menus and buttons are in front.
    EXPECT_EQ(window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(0), title);
    EXPECT_NE(window->childAt(window->width() / 2, 4), title);

    window->resize(window->width() + 130, window->height() + 70);
    EXPECT_EQ(title->geometry(), window->rect());

    // Each section's view sits in the tab of its index.
    const std::vector<ViewController*> sections = {controller->driveViewController(), controller->homeViewController(),
                                                   controller->scanViewController(),
                                                   controller->historyViewController()};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(sections[i] && sections[i]->view()) << i;
        EXPECT_TRUE(controller->tabView()->widget(i)->isAncestorOf(sections[i]->view())) << i;
    }
    EXPECT_TRUE(rateAlerts.empty());
    // Closing the window ends the application.
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
}

TEST_F(MainWindowTest, laterAwakeningsChangeNothing)
{
    launch();
    TALVENTitleView* title = controller->titleView();
    ViewController* drives = controller->driveViewController();
    clickSidebarRow(controller->outlineTable(), 3);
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
    for (int row : {3, 1, 2, 0, 3}) {
        clickSidebarRow(sidebar, row);
        EXPECT_EQ(sidebar->selectedRow(), row);
        EXPECT_EQ(controller->tabView()->currentIndex(), row);
    }
    // Nothing beside the rows, and no way of leaving the selection empty.
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, QPoint(10, sidebar->viewport()->height() - 3));
    EXPECT_EQ(sidebar->selectedRow(), 3);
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
    for (int row : {-1, 4, 100})
        EXPECT_EQ(controller->viewForTableColumn(sidebar, 0, row), nullptr) << row;
    EXPECT_EQ(controller->numberOfRowsInTableView(nullptr), 4);
}

TEST_F(MainWindowTest, loadingARecordWhileAFolderScanRunsShowsTheAlertAndStays)
{
    launch();
    clickSidebarRow(controller->outlineTable(), 1);
    controller->scanRunning = true;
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return Alert::visibleAlert(window) == nullptr; }));
    EXPECT_EQ(controller->tabView()->currentIndex(), 1);
}

TEST_F(MainWindowTest, loadingARecordGoesToTheFolderScanTab)
{
    launch();
    clickSidebarRow(controller->outlineTable(), 3);
    // A running home-folder scan is no folder scan: nothing blocks.
    delegate->loadHistoryItem(QStringLiteral("0F1E-UUID"));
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
    Alert::visibleAlert(window)->done(0);

    controller->scanRunning = false;
    // The history section's own button goes through the delegate.
    auto* scanButton = controller->historyViewController()->view()->findChild<QAbstractButton*>(
        QStringLiteral("refreshButton"));
    ASSERT_TRUE(scanButton);
    scanButton->click();
    EXPECT_EQ(controller->scansStarted, 1);
    EXPECT_EQ(controller->tabView()->currentIndex(), 2);
    EXPECT_EQ(controller->outlineTable()->selectedRow(), 2);
}

// With the sections themselves: the history section's scan button reaches
// the folder-scan section through the delegate and opens its folder picker.
TEST_F(MainWindowTest, theHistoryScanButtonOpensTheFolderPickerOnTheWindow)
{
    launch(Sections::Real);
    clickSidebarRow(realController->outlineTable(), 3);
    auto* scanButton = realController->historyViewController()->view()->findChild<QAbstractButton*>(
        QStringLiteral("refreshButton"));
    ASSERT_TRUE(scanButton);
    scanButton->click();
    EXPECT_EQ(realController->tabView()->currentIndex(), 2);
    EXPECT_EQ(realController->outlineTable()->selectedRow(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return OpenPanel::visiblePanel(window) != nullptr; }));
    EXPECT_TRUE(OpenPanel::cancelVisiblePanel(window));
    EXPECT_FALSE(realController->scanViewController()->isScanRunningNow());
}

TEST_F(MainWindowTest, historyCallsArePassedOnAtOnceOnTheCallersThread)
{
    launch();
    std::thread::id scanningThread;
    std::thread scanning([&] {
        scanningThread = std::this_thread::get_id();
        delegate->historyStoreUpdated();
        delegate->reloadHistoryDelete(QStringLiteral("gone-key"));
    });
    scanning.join();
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
    window->resize(window->width() + 200, window->height());
    EXPECT_EQ(split->sizes()[0], sidebar);
    EXPECT_TRUE(controller->splitViewShouldAdjustSizeOfSubview(1));
    EXPECT_FALSE(controller->splitViewShouldAdjustSizeOfSubview(0));
}

struct DividerCase {
    const char* name;
    const char* version;
};

class OldSystemDividerTest : public MainWindowTest, public ::testing::WithParamInterface<DividerCase> {};

TEST_P(OldSystemDividerTest, sitsAt240AfterLaunchAndEveryResize)
{
    ForcedVersion forced(GetParam().version);
    launch();
    QSplitter* split = controller->splitView();
    EXPECT_EQ(split->sizes()[0], TALVENWindowController::kOldSystemDividerPosition);
    // The file lets the sidebar be 200 to 240 wide; start it elsewhere.
    split->setSizes({200, split->width() - 200});
    window->resize(window->width() + 90, window->height() + 10);
    EXPECT_EQ(split->sizes()[0], TALVENWindowController::kOldSystemDividerPosition);
    split->setSizes({200, split->width() - 200});
    window->resize(window->width() - 60, window->height());
    EXPECT_EQ(split->sizes()[0], TALVENWindowController::kOldSystemDividerPosition);
}

INSTANTIATE_TEST_SUITE_P(Systems, OldSystemDividerTest,
                         ::testing::Values(DividerCase{"Lion", "10.7"}, DividerCase{"MountainLion", "10.8.4"}),
                         [](const ::testing::TestParamInfo<DividerCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, onNewerSystemsCodeLeavesTheDividerAlone)
{
    ForcedVersion forced("10.9");
    launch();
    QSplitter* split = controller->splitView();
    split->setSizes({210, split->width() - 210});
    window->resize(window->width() + 90, window->height());
    controller->windowLoaded();
    EXPECT_EQ(split->sizes()[0], 210);
}

TEST_F(MainWindowTest, theRateAlertComesWhileTheWindowIsSetUp)
{
    UserDefaults::standardUserDefaults().setObject(QStringLiteral(VANTORY_VERSION),
                                                   QStringLiteral("TALVENRate_version_num"));
    UserDefaults::standardUserDefaults().setInteger(2, QStringLiteral("TALVENRate_run_count"));
    launch();
    ASSERT_EQ(rateAlerts.size(), 1u);
    EXPECT_EQ(rateAlerts[0], QStringLiteral("Vantory - Rate and Review"));
    ASSERT_TRUE(controller->rateAndReview());
    EXPECT_EQ(controller->rateAndReview()->getRunCount(), 0);
    EXPECT_EQ(controller->rateAndReview()->appId(), QStringLiteral(VANTORY_APP_ID));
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
    EXPECT_EQ(item->text(), QStringLiteral("Enter &Full Screen"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isFullScreen(); }));
}

TEST_F(MainWindowTest, linksWithoutAnAddressAreHiddenAndTheOthersOpenTheirSetting)
{
    UserDefaults::standardUserDefaults().setObject(QStringLiteral("https://example.org/vantory"),
                                                   QStringLiteral("websiteURL"));
    launch();
    for (const char* hidden : {"googleMenuItem", "facebookMenuItem", "twitterMenuItem", "supportMenuItem"})
        EXPECT_FALSE(menuItem(window, hidden)->isVisible()) << hidden;
    for (const char* shown : {"websiteMenuItem", "helpMenuItem", "storeMenuItem"})
        EXPECT_TRUE(menuItem(window, shown)->isVisible()) << shown;

    menuItem(window, "websiteMenuItem")->trigger();
    menuItem(window, "storeMenuItem")->trigger();
    // A hidden item's action opens nothing even when reached by code.
    controller->googleClicked();
    ASSERT_EQ(openedUrls.size(), 2u);
    EXPECT_EQ(openedUrls[0], QUrl(QStringLiteral("https://example.org/vantory")));
    EXPECT_EQ(openedUrls[1].toEncoded(), QByteArray("appstream:" VANTORY_APP_ID));
}

TEST_F(MainWindowTest, helpOpensTheManualThatComesWithTheApplication)
{
    UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("helpURL"));
    launch();
    // The tests run from the build tree, which holds the manual beside the
    // programs as an installation does.
    menuItem(window, "helpMenuItem")->trigger();
    ASSERT_EQ(openedUrls.size(), 1u);
    ASSERT_TRUE(openedUrls[0].isLocalFile());
    EXPECT_EQ(QFileInfo(openedUrls[0].toLocalFile()).canonicalFilePath(),
              QFileInfo(QStringLiteral(VANTORY_BINARY_DIR "/share/vantory/manual/index.html")).canonicalFilePath());
    QFile manual(openedUrls[0].toLocalFile());
    ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
    EXPECT_TRUE(manual.readAll().contains("<title>Vantory Help</title>"));

    UserDefaults::standardUserDefaults().setObject(QStringLiteral("https://help.example.org/"), QStringLiteral("helpURL"));
    controller->openWebHelp();
    UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("helpURL"));
    ASSERT_EQ(openedUrls.size(), 2u);
    EXPECT_EQ(openedUrls[1], QUrl(QStringLiteral("https://help.example.org/")));
}

TEST_F(MainWindowTest, helpWithoutAnInstalledManualOpensNothingAndSaysWhy)
{
    UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("helpURL"));
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    qputenv("VANTORY_DATA_DIR", QFile::encodeName(empty.path()));
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg)
            warnings << text;
    });
    launch();
    menuItem(window, "helpMenuItem")->trigger();
    qInstallMessageHandler(previous);
    qunsetenv("VANTORY_DATA_DIR");

    EXPECT_TRUE(openedUrls.empty());
    ASSERT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("manual/index.html is not installed"))) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains(empty.path())) << warnings[0].toStdString();
}

TEST_F(MainWindowTest, theGoMenuStartsTheDesktopsApplications)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(QStringLiteral("my-disks --device \"/dev/disk by id\""), QStringLiteral("diskUtilityCommand"));
    launch();
    menuItem(window, "diskUtilityMenuItem")->trigger();
    menuItem(window, "filesMenuItem")->trigger();
    menuItem(window, "systemSettingsMenuItem")->trigger();
    defaults.removeObjectForKey(QStringLiteral("diskUtilityCommand"));

    ASSERT_EQ(startedPrograms.size(), 3u);
    EXPECT_EQ(startedPrograms[0],
              (QStringList{QStringLiteral("my-disks"), QStringLiteral("--device"), QStringLiteral("/dev/disk by id")}));
    EXPECT_EQ(startedPrograms[1], (QStringList{QStringLiteral("xdg-open"), QDir::homePath()}));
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
    PreviewPanel::sharedPreviewPanel()->orderOut();
    QTest::keyClick(folders, Qt::Key_Space);
    EXPECT_FALSE(PreviewPanel::sharedPreviewPanel()->isVisible());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.table);
        PreviewPanel* panel = PreviewPanel::sharedPreviewPanel();
        panel->orderOut();
        auto space = [&](bool repeat, QWidget* to) {
            QKeyEvent event(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), repeat);
            QCoreApplication::sendEvent(to, &event);
        };
        space(false, c.table);
        EXPECT_TRUE(panel->isVisible());
        for (int i = 0; i < 6; ++i) {
            space(true, c.table);
            space(true, panel);
        }
        EXPECT_TRUE(panel->isVisible()) << "a repeat closed the panel";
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
    QSet<int> titleLetters;
    for (QAction* title : bar->actions()) {
        const QKeySequence letter = QKeySequence::mnemonic(title->text());
        ASSERT_FALSE(letter.isEmpty()) << title->text().toStdString();
        EXPECT_FALSE(titleLetters.contains(letter[0].toCombined())) << title->text().toStdString();
        titleLetters.insert(letter[0].toCombined());
        ASSERT_TRUE(title->menu());
        QSet<int> itemLetters;
        for (QAction* item : title->menu()->actions()) {
            if (item->isSeparator())
                continue;
            const QKeySequence itemLetter = QKeySequence::mnemonic(item->text());
            ASSERT_FALSE(itemLetter.isEmpty()) << item->text().toStdString();
            EXPECT_FALSE(itemLetters.contains(itemLetter[0].toCombined())) << item->text().toStdString();
            itemLetters.insert(itemLetter[0].toCombined());
        }
    }
    EXPECT_EQ(titleLetters.size(), 5);
}

// Keyboard only: Alt and a title's letter open its menu, an item's letter
// chooses it; F10 opens the first menu on its first item.
TEST_F(MainWindowTest, everyMenuItemCanBeChosenFromTheKeyboard)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(QStringLiteral("my-disks"), QStringLiteral("diskUtilityCommand"));
    launch();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QMenuBar* bar = window->findChild<QMenuBar*>();
    ASSERT_TRUE(bar);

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
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == go; }));
    QTest::keyClick(go, Qt::Key_D);
    defaults.removeObjectForKey(QStringLiteral("diskUtilityCommand"));
    ASSERT_EQ(startedPrograms.size(), 1u);
    EXPECT_EQ(startedPrograms[0], QStringList{QStringLiteral("my-disks")});

    // F10, Down, Return: the second item of the first menu.
    QMenu* first = bar->actions().at(0)->menu();
    QTest::keyClick(window, Qt::Key_F10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == first; }));
    EXPECT_EQ(first->activeAction(), menuItem(window, "preferencesMenuItem"));
    QTest::keyClick(first, Qt::Key_Down);
    EXPECT_EQ(first->activeAction(), menuItem(window, "storeMenuItem"));
    QTest::keyClick(first, Qt::Key_Return);
    ASSERT_EQ(openedUrls.size(), 1u);
    EXPECT_EQ(openedUrls[0].toEncoded(), QByteArray("appstream:" VANTORY_APP_ID));

    // Every visible item, each reached by its two letters. Their actions are
    // let go of here: this is about the keys (Quit would end the test).
    for (QAction* title : bar->actions()) {
        for (QAction* item : title->menu()->actions()) {
            if (item->isSeparator() || !item->isVisible())
                continue;
            SCOPED_TRACE(item->text().toStdString());
            QObject::disconnect(item, &QAction::triggered, nullptr, nullptr);
            QSignalSpy chosen(item, &QAction::triggered);
            QTest::keyClick(window, letterOf(title), Qt::AltModifier);
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == title->menu(); }));
            QTest::keyClick(title->menu(), letterOf(item));
            EXPECT_EQ(chosen.count(), 1);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !QApplication::activePopupWidget(); }));
        }
    }
}

#include "TALVENWindowControllerTest.moc"
