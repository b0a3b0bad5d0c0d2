// Every interface file loaded by the real class that loads it in the
// application, with the real classes it makes: a slot renamed in a
// controller, an outlet it no longer declares or a class no longer
// registered shows up here as a loader report, and any such report fails
// the case. (The stand-in owners of InterfaceFilesTest check the files
// themselves; they cannot see a real controller drift from its file.)
//
// To cover a new controller or cell, add a row to ownerCases(); a file whose
// real owner does not exist yet stays in kFilesWithoutRealOwner until then.

#include "app/AppLaunch.h"
#include "app/AppRegistration.h"
#include "app/TALVENRate.h"
#include "tests/app/LaunchedMainWindow.h"
#include "app/TALVENWindowController.h"
#include "drives/TALVENDriveCellView.h"
#include "drives/TALVENDriveViewController.h"
#include "folders/TALVENFolderCellView.h"
#include "folders/TALVENHomeViewController.h"
#include "folders/TALVENScanViewController.h"
#include "history/TALVENHistoryCellView.h"
#include "history/TALVENHistoryViewController.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/NibLoader.h"
#include "platform/Threads.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Files no real class loads yet (their controllers or cells are still being
// written); each moves into a row of ownerCases() when its owner exists.
const std::set<std::string> kFilesWithoutRealOwner = {
};

struct OwnerCase {
    const char* name;
    std::vector<std::string> files; // the interface files this load reads
    // Loads them as the application does; false when nothing was made. What
    // it makes lives in `keep` until the case has been checked.
    std::function<bool(std::vector<std::unique_ptr<QObject>>& keep)> load;
};

void PrintTo(const OwnerCase& c, std::ostream* os)
{
    *os << c.name;
}

// The sections as the window controller makes them, each handed what it
// uses of a delegate's context.
template <class T>
std::unique_ptr<T> makeSection(TALVENAppContext& context);
template <>
std::unique_ptr<TALVENDriveViewController> makeSection(TALVENAppContext& context)
{
    return std::make_unique<TALVENDriveViewController>(context.driveServices());
}
template <>
std::unique_ptr<TALVENHomeViewController> makeSection(TALVENAppContext& context)
{
    return std::make_unique<TALVENHomeViewController>(context.folderServices());
}
template <>
std::unique_ptr<TALVENScanViewController> makeSection(TALVENAppContext& context)
{
    return std::make_unique<TALVENScanViewController>(context.folderServices(), context.historyStore());
}
template <>
std::unique_ptr<TALVENHistoryViewController> makeSection(TALVENAppContext& context)
{
    return std::make_unique<TALVENHistoryViewController>(context.historyStore(), &context.preferences(),
                                                         &context.historyRequests());
}

// A delegate of the case's own, kept after (so destroyed after) what it serves.
TALVENAppContext& delegateContext(std::vector<std::unique_ptr<QObject>>& keep)
{
    auto delegate = std::make_unique<TALVENAppDelegate>(UserDefaults::standardUserDefaults(),
                                                        UserNotificationCenter::defaultCenter(), quietSeams());
    TALVENAppContext& context = delegate->context();
    keep.push_back(std::move(delegate));
    return context;
}

// A section view controller of class T, which loads the file of its name
// when its view is first asked for.
template <class T>
bool loadSection(std::vector<std::unique_ptr<QObject>>& keep)
{
    std::vector<std::unique_ptr<QObject>> delegate;
    auto section = makeSection<T>(delegateContext(delegate));
    const bool made = section->view() != nullptr;
    keep.push_back(std::move(section));
    keep.push_back(std::move(delegate.front()));
    return made;
}

std::vector<OwnerCase> ownerCases()
{
    return {
        {"MainWindow",
         // The window controller makes the four sections, which load theirs.
         {"MainWindow", "TALVENDriveViewController", "TALVENHomeViewController", "TALVENScanViewController",
          "TALVENHistoryViewController"},
         [](std::vector<std::unique_ptr<QObject>>& keep) {
             auto application = std::make_unique<Application>();
             const bool made = application->loadMainInterfaceFile(QString::fromLatin1(kMainInterfaceFile));
             attachApplicationDelegate(*application);
             keep.push_back(std::move(application));
             return made;
         }},
        {"DriveSection", {"TALVENDriveViewController"}, loadSection<TALVENDriveViewController>},
        {"HomeSection", {"TALVENHomeViewController"}, loadSection<TALVENHomeViewController>},
        {"ScanSection", {"TALVENScanViewController"}, loadSection<TALVENScanViewController>},
        {"HistorySection", {"TALVENHistoryViewController"}, loadSection<TALVENHistoryViewController>},
        {"FolderCellOfTheScanSection",
         {"TALVENFolderCell"},
         [](std::vector<std::unique_ptr<QObject>>& keep) {
             // As the folder-scan table makes a cell on old systems, with the
             // section as the file's owner.
             std::vector<std::unique_ptr<QObject>> delegate;
             auto section = makeSection<TALVENScanViewController>(delegateContext(delegate));
             (void)section->view();
             std::unique_ptr<QObject> cell(
                 TALVENFolderCellView::tableCellViewWithNibNamed(QStringLiteral("TALVENFolderCell"), section.get()));
             const bool made = cell != nullptr;
             keep.push_back(std::move(cell));
             keep.push_back(std::move(section));
             keep.push_back(std::move(delegate.front()));
             return made;
         }},
        {"DriveCellOfTheDriveSection",
         {"TALVENDriveCell"},
         [](std::vector<std::unique_ptr<QObject>>& keep) {
             // As the drive table makes a cell on old systems, with the
             // section as the file's owner.
             std::vector<std::unique_ptr<QObject>> delegate;
             auto section = makeSection<TALVENDriveViewController>(delegateContext(delegate));
             (void)section->view();
             std::unique_ptr<QObject> cell(
                 TALVENDriveCellView::tableCellViewWithNibNamed(QStringLiteral("TALVENDriveCell"), section.get()));
             const bool made = cell != nullptr;
             keep.push_back(std::move(cell));
             keep.push_back(std::move(section));
             keep.push_back(std::move(delegate.front()));
             return made;
         }},
        {"HistoryCellOfTheHistorySection",
         {"TALVENHistoryCell"},
         [](std::vector<std::unique_ptr<QObject>>& keep) {
             std::vector<std::unique_ptr<QObject>> delegate;
             auto section = makeSection<TALVENHistoryViewController>(delegateContext(delegate));
             (void)section->view();
             std::unique_ptr<QObject> cell(TALVENHistoryCellView::tableCellViewWithNibNamed(
                 QStringLiteral("TALVENHistoryCell"), section.get()));
             const bool made = cell != nullptr;
             keep.push_back(std::move(cell));
             keep.push_back(std::move(section));
             keep.push_back(std::move(delegate.front()));
             return made;
         }},
        {"PreferenceSheetOfTheMainWindow",
         {"MainWindow", "VantoryPreferences"},
         [](std::vector<std::unique_ptr<QObject>>& keep) {
             auto application = std::make_unique<Application>();
             const bool made = application->loadMainInterfaceFile(QString::fromLatin1(kMainInterfaceFile));
             attachApplicationDelegate(*application);
             auto* controller = application->findObject<TALVENWindowController>();
             if (controller)
                 controller->showPreferenceSheet();
             keep.push_back(std::move(application));
             return made && controller;
         }},
    };
}

// The loader's reports while a case loads (they go to qWarning as
// "Interface file <file>: <what>"), and Qt's own complaints about a
// connection that could not be made.
QStringList& reports()
{
    static QStringList collected;
    return collected;
}

QtMessageHandler previousHandler = nullptr;

void collectReports(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("Interface file")) || message.contains(QLatin1String("QObject::connect")))
        reports().append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

class InterfaceFilesWithRealOwnersTest : public ::testing::TestWithParam<OwnerCase> {
protected:
    void SetUp() override
    {
        registerApplicationClasses();
        registerDelegateWithSeams(quietSeams());
        reports().clear();
        previousHandler = qInstallMessageHandler(collectReports);
    }

    void TearDown() override
    {
        qInstallMessageHandler(previousHandler);
        previousHandler = nullptr;
        registerApplicationClasses();
        // The sections' start-up loads run in the background.
        EXPECT_TRUE(waitForBackgroundThreads(std::chrono::seconds(30)));
    }
};

TEST_P(InterfaceFilesWithRealOwnersTest, loadsWithoutASingleLoaderReport)
{
    const OwnerCase& c = GetParam();
    std::vector<std::unique_ptr<QObject>> keep;
    ASSERT_TRUE(c.load(keep)) << c.name << " made nothing";
    EXPECT_TRUE(reports().isEmpty()) << c.name << ":\n" << reports().join(QLatin1Char('\n')).toStdString();
    // What the case made goes before the handler is put back, so a report
    // made while tearing down counts as well.
    while (!keep.empty())
        keep.pop_back();
    EXPECT_TRUE(reports().isEmpty()) << c.name << " (tear-down):\n"
                                     << reports().join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryOwner, InterfaceFilesWithRealOwnersTest, ::testing::ValuesIn(ownerCases()),
                         [](const ::testing::TestParamInfo<OwnerCase>& info) { return std::string(info.param.name); });

// Every file of resources/ is read by some row, or waits for its owner.
TEST(InterfaceFilesWithRealOwners, everyFileHasARowOrWaitsForItsOwner)
{
    std::set<std::string> covered;
    for (const OwnerCase& c : ownerCases())
        covered.insert(c.files.begin(), c.files.end());
    const QDir folder(QStringLiteral(VANTORY_SOURCE_DIR "/resources"));
    for (const QString& file : folder.entryList({QStringLiteral("*.ui")}, QDir::Files)) {
        const std::string name = QFileInfo(file).completeBaseName().toStdString();
        const bool waiting = kFilesWithoutRealOwner.count(name) != 0;
        EXPECT_TRUE(covered.count(name) || waiting) << name << ".ui is loaded by no row of ownerCases()";
        EXPECT_FALSE(covered.count(name) && waiting) << name << " has a row: take it out of kFilesWithoutRealOwner";
    }
}

} // namespace
