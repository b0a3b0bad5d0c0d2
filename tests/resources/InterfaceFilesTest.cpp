// Checks every interface file in resources/: that it parses and is compiled
// in, and that it holds the objects, actions and cell identifiers its owner
// looks up by name, with the classes the owner expects of them.

#include "controls/ControlsRegistration.h"
#include "platform/NibLoader.h"
#include "platform/NibOwner.h"
#include "platform/TableCellView.h"
#include "platform/TableView.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QProgressBar>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QUiLoader>
#include <QWidget>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <memory>
#include <set>
#include <vector>

namespace {

// Our classes that the files may name, with the class each one extends.
const std::map<QString, QString> kCustomClasses = {
    {"TALVENWindow", "QWidget"},
    {"TALVENButton", "QPushButton"},
    {"TALVENProgressBar", "QWidget"},
    {"TALVENTitleView", "QWidget"},
    {"TableView", "QAbstractScrollArea"},
    {"TableCellView", "QWidget"},
    {"TALVENFolderCellView", "TableCellView"},
    {"TALVENDriveCellView", "TableCellView"},
    {"TALVENHistoryCellView", "TableCellView"},
    {"ImageView", "QLabel"},
};

// An object the owner looks up by name. The class is compared as text with the XML, and the loaded
// object is then checked against the nearest class the loader in use can make.
struct Outlet {
    const char* name;
    const char* className;   // as the file declares it
};

// One wired control. A target without a dot is a slot on the owner, such as "sortClicked";
// "window.close" means the slot close on the object named window in the same file.
struct Action {
    const char* control;
    const char* target;      // "slot" on the owner, or "object.slot"
};

// The text a cell must carry in its "identifier" property.
struct Identifier {
    const char* cell;
    const char* identifier;
};

// One catalogue entry, used as the parameter of both test suites. The name serves as the resource
// name and as the suffix of the test's name, so it may contain only letters, digits and
// underscores.
struct InterfaceFile {
    const char* name;
    const char* rootClass;
    std::vector<Outlet> outlets;
    std::vector<Action> actions;
    std::vector<Identifier> identifiers;
};

// The outlets that the scan view and the home view have in common. A name changed here must change
// in both files.
std::vector<Outlet> folderSectionOutlets()
{
    return {{"folderNameField", "QLabel"}, {"folderLabel", "QLabel"},     {"totalLabel", "QLabel"},
            {"dateLabel", "QLabel"},       {"scanButton", "TALVENButton"}, {"cancelButton", "TALVENButton"},
            {"sortButton", "TALVENButton"}, {"backButton", "TALVENButton"}, {"scanProgress", "QProgressBar"},
            {"tableView", "TableView"},    {"scrollView", "QFrame"},       {"leftOutLine", "QPushButton"}};
}

// Joins a file's own outlets with the shared ones. The left operand is taken by value and
// extended, so the caller's lists stay untouched. Callers write std::vector<Outlet>{...} in full
// because a bare braced list cannot be an operand of +.
template <class T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<InterfaceFile>& interfaceFiles()
{
    // Built once, on first use, and shared by both suites and the folder check. The list has to be
    // complete in both directions: a .ui file without an entry fails, and so does a control whose
    // action is not listed with its file.
    static const std::vector<InterfaceFile> files = {
        {"MainWindow",
         "TALVENWindow",
         {{"window", "TALVENWindow"},
          {"splitView", "QSplitter"},
          {"outlineTable", "TableView"},
          {"tabView", "QStackedWidget"},
          {"fullscreenMenuItem", "QAction"},
          {"menuBar", "QMenuBar"},
          {"googleMenuItem", "QAction"},
          {"driveCell", "TableCellView"},
          {"folderCell", "TableCellView"},
          {"scanCell", "TableCellView"},
          {"historyCell", "TableCellView"}},
         {{"preferencesMenuItem", "windowController.showPreferenceSheet"},
          {"storeMenuItem", "windowController.openInAppStore"},
          {"quitMenuItem", "windowController.terminate"},
          {"importMenuItem", "windowController.importScan"},
          {"fullscreenMenuItem", "window.toggleFullScreen"},
          {"diskUtilityMenuItem", "windowController.openDiskUtility"},
          {"filesMenuItem", "windowController.openFinder"},
          {"systemSettingsMenuItem", "windowController.openSystemPreferences"},
          {"helpMenuItem", "windowController.openWebHelp"},
          {"supportMenuItem", "windowController.supportClicked"},
          {"websiteMenuItem", "windowController.openUrlWebsite"},
          {"facebookMenuItem", "windowController.openUrlFacebook"},
          {"twitterMenuItem", "windowController.openUrlTwitter"},
          {"googleMenuItem", "windowController.googleClicked"},
          {"aboutMenuItem", "windowController.showAbout"},
          {"undoMenuItem", "windowController.undoMoveToTrash"},
          {"minimizeButton", "window.showMinimized"},
          {"zoomButton", "window.performZoom"},
          {"closeButton", "window.close"}},
         {{"driveCell", "DriveCell"}, {"folderCell", "FolderCell"}, {"scanCell", "ScanCell"}, {"historyCell", "HistoryCell"}}},
        {"VantoryPreferences",
         "QDialog",
         {{"preferenceSheet", "QDialog"},
          {"hiddenItemMatrix", "QButtonGroup"},
          {"largeFileMatrix", "QButtonGroup"},
          {"sizeMeasureMatrix", "QButtonGroup"},
          {"showNotificationCheck", "QCheckBox"},
          {"notificationSoundCheck", "QCheckBox"},
          {"diskGraphCheck", "QCheckBox"},
          {"folderGraphCheck", "QCheckBox"}},
         {{"hiddenItemMatrix", "HiddenItemMatrixChanged"},
          {"largeFileMatrix", "LargeFileMatrixChanged"},
          {"sizeMeasureMatrix", "SizeMeasureMatrixChanged"},
          {"showNotificationCheck", "showNotificationChecked"},
          {"notificationSoundCheck", "notificationSoundChecked"},
          {"diskGraphCheck", "diskGraphColorChecked"},
          {"folderGraphCheck", "folderGraphColorChecked"},
          {"chooseHomeFolderButton", "customHomeFolder"},
          {"forgetHomeFolderButton", "removeHomeFolder"},
          {"closeButton", "closePreferenceSheet"}},
         {}},
        {"TALVENScanViewController",
         "QWidget",
         std::vector<Outlet>{{"view", "QWidget"}} + folderSectionOutlets(),
         {{"scanButton", "scanButtonPressed"},
          {"cancelButton", "cancelClicked"},
          {"sortButton", "sortClicked"},
          {"backButton", "drillUpOneLevel"},
          {"leftOutLine", "leftOutLineClicked"}},
         {}},
        {"TALVENHomeViewController",
         "QWidget",
         std::vector<Outlet>{{"view", "QWidget"}, {"tabView", "QStackedWidget"}, {"continueButton", "TALVENButton"}}
             + folderSectionOutlets(),
         {{"continueButton", "continueClicked"},
          {"scanButton", "scanClicked"},
          {"cancelButton", "cancelClicked"},
          {"sortButton", "sortClicked"},
          {"backButton", "drillUpOneLevel"},
          {"leftOutLine", "leftOutLineClicked"}},
         {}},
        {"TALVENDriveViewController",
         "QWidget",
         {{"view", "QWidget"},
          {"scrollView", "QFrame"},
          {"tableView", "TableView"},
          {"sortButton", "TALVENButton"},
          {"refreshButton", "TALVENButton"},
          {"launchButton", "TALVENButton"}},
         {{"sortButton", "sortClicked"}, {"refreshButton", "refreshClicked"}, {"launchButton", "launchClicked"}},
         {}},
        {"TALVENHistoryViewController",
         "QWidget",
         {{"view", "QWidget"},
          {"scrollView", "QFrame"},
          {"tableView", "TableView"},
          {"sortButton", "TALVENButton"},
          {"deleteButton", "TALVENButton"},
          {"refreshButton", "TALVENButton"},
          {"noteLabel", "QLabel"},
          {"storedTotalLabel", "QLabel"}},
         {{"sortButton", "sortClicked"}, {"deleteButton", "deleteAllClicked"}, {"refreshButton", "scanClicked"}},
         {}},
        {"TALVENFolderCell",
         "TALVENFolderCellView",
         {{"folderCellView", "TALVENFolderCellView"},
          {"iconImage", "QToolButton"},
          {"folderName", "QPushButton"},
          {"folderSize", "QLabel"},
          {"folderGraph", "TALVENProgressBar"},
          {"quickLookMenu", "QAction"}},
         {{"iconImage", "folderCellView.clickedFolder"},
          {"folderName", "folderCellView.clickedName"},
          {"quickLookMenu", "folderCellView.showQuickLook"},
          {"showInFinderMenu", "folderCellView.showInFinder"},
          {"showInfoMenu", "folderCellView.showInfo"}},
         {{"folderCellView", "TALVENFolderCell"}}},
        {"TALVENDriveCell",
         "TALVENDriveCellView",
         {{"driveCellView", "TALVENDriveCellView"},
          {"driveName", "QLabel"},
          {"driveFree", "QLabel"},
          {"driveUsed", "QLabel"},
          {"driveTotal", "QLabel"},
          {"driveGraph", "TALVENProgressBar"},
          {"driveImage", "ImageView"},
          {"ejectButton", "QToolButton"},
          {"ejectLabel", "QLabel"}},
         {{"ejectButton", "driveCellView.ejectDrive"},
          {"showInFinderMenu", "driveCellView.showInFinder"},
          {"showInfoMenu", "driveCellView.showInfo"}},
         {{"driveCellView", "TALVENDriveCell"}}},
        {"TALVENHistoryCell",
         "TALVENHistoryCellView",
         {{"historyCellView", "TALVENHistoryCellView"},
          {"imageView", "QToolButton"},
          {"scanPath", "QLabel"},
          {"scanTotal", "QLabel"},
          {"scanDate", "QLabel"},
          {"storedSize", "QLabel"},
          {"deleteButton", "QToolButton"}},
         {{"imageView", "historyCellView.imageClicked"}, {"deleteButton", "historyCellView.deleteClicked"}},
         {{"historyCellView", "TALVENHistoryCell"}}},
    };
    return files;
}

// Gives ":/MainWindow.ui" for "MainWindow": the copy compiled into the test program, not the file
// on disk.
QString resourcePath(const QString& name) { return QStringLiteral(":/%1.ui").arg(name); }

// What the XML of a file declares: the class of every named object, the
// custom widgets, and names given twice.
struct Declarations {
    // Stays empty until the first widget element is read; readDeclarations() also uses that to
    // tell where in the file it is.
    QString rootClass;
    // Holds named layouts, actions, button groups and spacers as well as widgets, since they all
    // share one set of names. When a name comes twice, the first class stays.
    std::map<QString, QString> classOf;
    std::map<QString, QString> customExtends;
    QStringList duplicateNames;
    // Empty when the file was opened and parsed to its end.
    QString error;
};

// Reads the XML in a single pass without building any widget, so it sees the classes as written,
// before a loader can replace one with its base. Failures are returned in the error field for the
// caller to check.
Declarations readDeclarations(const QString& path)
{
    Declarations d;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        d.error = QStringLiteral("cannot open ") + path;
        return d;
    }
    QXmlStreamReader xml(&file);
    // Null means that no custom class is waiting for its base; the branches for class and extends
    // below rely on this.
    QString customClass;
    auto declare = [&d](const QString& name, const QString& cls) {
        // Objects without a name cannot be looked up and cannot clash, so they are passed over.
        if (name.isEmpty())
            return;
        // emplace() leaves an existing entry alone and returns false in its second member, which
        // is how a repeated name is noticed.
        if (!d.classOf.emplace(name, cls).second)
            d.duplicateNames << name;
    };
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView tag = xml.name();
        const auto attributes = xml.attributes();
        if (tag == u"widget" || tag == u"layout") {
            // The outermost widget opens before those inside it, so the first one met is the root.
            if (tag == u"widget" && d.rootClass.isEmpty())
                d.rootClass = attributes.value("class").toString();
            declare(attributes.value("name").toString(), attributes.value("class").toString());
        } else if (tag == u"action") {
            declare(attributes.value("name").toString(), QStringLiteral("QAction"));
        } else if (tag == u"buttongroup") {
            declare(attributes.value("name").toString(), QStringLiteral("QButtonGroup"));
        } else if (tag == u"spacer") {
            // Spacers have no class attribute. They get a label of their own so that their names
            // take part in the check for duplicates.
            declare(attributes.value("name").toString(), QStringLiteral("Spacer"));
        } else if (tag == u"class" && customClass.isNull() && !d.rootClass.isEmpty()) {
            // A .ui file also has a class element near its top that names the form. It comes
            // before any widget, so the test on rootClass skips it. Inside a custom widget entry
            // the first class element is its name: TALVENButton followed by extends QPushButton
            // becomes customExtends["TALVENButton"] = "QPushButton".
            customClass = xml.readElementText();
        } else if (tag == u"extends") {
            d.customExtends[customClass] = xml.readElementText();
            // Must go back to null, not just empty, or the class of the next custom widget would
            // be ignored and its base stored under this one's name.
            customClass = QString();
        }
    }
    // The reader also reports its end after a parse error, so the loop stops either way and the
    // error has to be asked for here.
    if (xml.hasError())
        d.error = QStringLiteral("%1 line %2: %3").arg(path).arg(xml.lineNumber()).arg(xml.errorString());
    return d;
}

// The loader falls back to the nearest base it can make when one of our
// classes is not registered; this is the class the loaded object must have.
QString loadableClass(const QString& declared)
{
    // Asked for once and kept, since the answer is the same for every file these tests load.
    static const QStringList available = QUiLoader().availableWidgets();
    QString cls = declared;
    // Climbs one base at a time: TALVENFolderCellView, then TableCellView, then QWidget, stopping
    // at the first class the loader can make. Names outside the map, such as QAction, come back
    // unchanged even though they are not in the loader's list of widgets.
    while (!available.contains(cls) && kCustomClasses.count(cls))
        cls = kCustomClasses.at(cls);
    return cls;
}

// Loads a file with Qt's plain QUiLoader, without the application's registered classes. Null means
// failure. The caller owns the root, and the root owns everything below it.
std::unique_ptr<QWidget> loadFile(const QString& name, QString* error = nullptr)
{
    QFile file(resourcePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("not compiled in: ") + resourcePath(name);
        return nullptr;
    }
    QUiLoader loader;
    std::unique_ptr<QWidget> root(loader.load(&file));
    // Filled in after a successful load too, so a caller that wants a clean load has to check both
    // the root and this text.
    if (error)
        *error = loader.errorString();
    return root;
}

QObject* findObject(QWidget* root, const QString& name)
{
    // findChild() searches only below the object it is called on, so the root has to be compared
    // separately.
    if (root->objectName() == name)
        return root;
    return root->findChild<QObject*>(name);
}

template <class T>
T* find(QWidget* root, const char* name)
{
    // Null stands for a missing object as well as one of the wrong type, so one assertion in the
    // caller covers both.
    return qobject_cast<T*>(findObject(root, QString::fromLatin1(name)));
}

// Names the file in failure messages instead of dumping the entry's bytes.
void PrintTo(const InterfaceFile& file, std::ostream* out) { *out << file.name; }

// Each test of this suite runs once for each catalogued file, using the plain loader.
class InterfaceFileTest : public ::testing::TestWithParam<InterfaceFile> {};

TEST(InterfaceFiles, catalogueMatchesTheResourcesFolder)
{
    const QDir resources(QStringLiteral(VANTORY_SOURCE_DIR "/resources"));
    std::set<QString> onDisk;
    // Taking off the three characters of ".ui" turns "MainWindow.ui" into the catalogue's
    // "MainWindow".
    for (const QString& entry : resources.entryList({QStringLiteral("*.ui")}, QDir::Files))
        onDisk.insert(entry.chopped(3));
    std::set<QString> catalogued;
    for (const InterfaceFile& f : interfaceFiles())
        catalogued.insert(QString::fromLatin1(f.name));

    // The two sets are compared in each direction separately, so the message names the file and
    // says which side lacks it.
    for (const QString& name : onDisk)
        EXPECT_TRUE(catalogued.count(name)) << "resources/" << name.toStdString() << ".ui has no entry in this test";
    for (const QString& name : catalogued)
        EXPECT_TRUE(onDisk.count(name)) << name.toStdString() << ".ui is catalogued but missing from resources/";
}

TEST_P(InterfaceFileTest, parsesWithUniqueNamesAndKnownClasses)
{
    const InterfaceFile& f = GetParam();
    const Declarations d = readDeclarations(resourcePath(QString::fromLatin1(f.name)));
    ASSERT_TRUE(d.error.isEmpty()) << d.error.toStdString();
    EXPECT_EQ(d.rootClass.toStdString(), f.rootClass);
    EXPECT_TRUE(d.duplicateNames.isEmpty()) << "named twice: " << d.duplicateNames.join(", ").toStdString();
    // The base class matters because it is what the plain loader falls back to. A wrong one would
    // still load, but as another kind of widget.
    for (const auto& [cls, extends] : d.customExtends) {
        ASSERT_TRUE(kCustomClasses.count(cls)) << "unknown custom class " << cls.toStdString();
        EXPECT_EQ(extends, kCustomClasses.at(cls)) << cls.toStdString() << " extends the wrong class";
    }
    // Every class the file uses is either Qt's own or declared as ours.
    for (const auto& [name, cls] : d.classOf) {
        if (kCustomClasses.count(cls)) {
            EXPECT_TRUE(d.customExtends.count(cls)) << cls.toStdString() << " used by " << name.toStdString()
                                                    << " but not declared in <customwidgets>";
        }
    }

    // Well-formed XML is not enough: the loader can return a root and still report a problem, so
    // the reported text is checked as well.
    QString error;
    const auto root = loadFile(QString::fromLatin1(f.name), &error);
    ASSERT_TRUE(root) << f.name << ": " << error.toStdString();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

TEST_P(InterfaceFileTest, outletsExistWithTheirClasses)
{
    const InterfaceFile& f = GetParam();
    // The XML and the loaded objects are both needed: the XML has the class as written, and the
    // objects show what was really made.
    const Declarations d = readDeclarations(resourcePath(QString::fromLatin1(f.name)));
    const auto root = loadFile(QString::fromLatin1(f.name));
    ASSERT_TRUE(root);
    for (const Outlet& outlet : f.outlets) {
        const QString name = QString::fromLatin1(outlet.name);
        const auto declared = d.classOf.find(name);
        // Stops the test before the iterator is dereferenced below.
        ASSERT_NE(declared, d.classOf.end()) << f.name << ": no object named " << outlet.name;
        EXPECT_EQ(declared->second.toStdString(), outlet.className) << f.name << ": " << outlet.name;

        QObject* object = findObject(root.get(), name);
        ASSERT_TRUE(object) << f.name << ": " << outlet.name << " was not made";
        // With the plain loader folderGraph, declared as TALVENProgressBar, may come out as a
        // QWidget, and that is all that can be asked of it here. InterfaceFileThroughLoaderTest
        // checks the registered classes themselves.
        const QString cls = loadableClass(QString::fromLatin1(outlet.className));
        EXPECT_TRUE(object->inherits(cls.toLatin1().constData()))
            << f.name << ": " << outlet.name << " is a " << object->metaObject()->className() << ", not a "
            << cls.toStdString();
    }
}

TEST_P(InterfaceFileTest, controlsNameTheirActionsAndNothingElseDoes)
{
    const InterfaceFile& f = GetParam();
    const auto root = loadFile(QString::fromLatin1(f.name));
    ASSERT_TRUE(root);
    // Both maps go from control name to target, so a missing action, a wrong target and an extra
    // action can each be reported separately.
    std::map<QString, QString> expected;
    for (const Action& action : f.actions)
        expected[QString::fromLatin1(action.control)] = QString::fromLatin1(action.target);

    std::map<QString, QString> found;
    QList<QObject*> objects = root->findChildren<QObject*>();
    // findChildren() leaves out the object it is called on, and the root could carry an action
    // too.
    objects.prepend(root.get());
    for (QObject* object : objects) {
        // The action is a property written in the file. An object without it gives an invalid
        // QVariant, which differs from one whose text is empty.
        const QVariant action = object->property("action");
        if (!action.isValid())
            continue;
        found[object->objectName()] = action.toString();
        // The loader connects clicked(), triggered() and a group's buttonClicked().
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(object) || qobject_cast<QAction*>(object)
                    || qobject_cast<QButtonGroup*>(object))
            << f.name << ": " << object->objectName().toStdString() << " cannot send an action";
    }
    for (const auto& [control, target] : expected) {
        const auto it = found.find(control);
        ASSERT_NE(it, found.end()) << f.name << ": " << control.toStdString() << " sends no action";
        EXPECT_EQ(it->second, target) << f.name << ": " << control.toStdString();
    }
    // Catches an action added to a file but not to the catalogue, where the loader test below
    // would never click it.
    for (const auto& [control, target] : found)
        EXPECT_TRUE(expected.count(control)) << f.name << ": unexpected action " << target.toStdString() << " on "
                                             << control.toStdString();
}

TEST_P(InterfaceFileTest, cellsCarryTheirIdentifiers)
{
    const InterfaceFile& f = GetParam();
    const auto root = loadFile(QString::fromLatin1(f.name));
    ASSERT_TRUE(root);
    // Entries without identifiers pass once their file has loaded; only cells are listed here.
    for (const Identifier& id : f.identifiers) {
        QObject* cell = findObject(root.get(), QString::fromLatin1(id.cell));
        ASSERT_TRUE(cell) << f.name << ": no cell " << id.cell;
        // The plain loader has to fall back when it does not know TableCellView, so the class is
        // resolved first, in that case to QWidget.
        EXPECT_TRUE(cell->inherits(loadableClass(QStringLiteral("TableCellView")).toLatin1().constData()));
        EXPECT_EQ(cell->property("identifier").toString().toStdString(), id.identifier) << f.name << ": " << id.cell;
    }
}

// The second argument names each run after its file, so a failure reads
// AllFiles/InterfaceFileTest.outletsExistWithTheirClasses/MainWindow instead of ending in an
// index.
INSTANTIATE_TEST_SUITE_P(AllFiles, InterfaceFileTest, ::testing::ValuesIn(interfaceFiles()),
                         [](const ::testing::TestParamInfo<InterfaceFile>& info) { return std::string(info.param.name); });

// Texts the program relies on before it sets any of its own.
TEST(InterfaceFiles, fixedTextsAreInPlace)
{
    struct Case {
        const char* file;
        const char* object;
        const char* text;
    };
    // The ampersand belongs to the expected text: Qt takes the letter after it, here F, as the
    // menu item's mnemonic.
    const Case cases[] = {
        {"MainWindow", "fullscreenMenuItem", "Enter &Full Screen"},
        {"TALVENScanViewController", "sortButton", "Sort by name"},
        {"TALVENHomeViewController", "sortButton", "Sort by name"},
        {"TALVENDriveViewController", "sortButton", "Sort by name"},
        {"TALVENHistoryViewController", "sortButton", "Sort by name"},
    };
    for (const Case& c : cases) {
        const auto root = loadFile(QString::fromLatin1(c.file));
        ASSERT_TRUE(root) << c.file;
        QObject* object = findObject(root.get(), QString::fromLatin1(c.object));
        ASSERT_TRUE(object) << c.file << ": " << c.object;
        // Read as a property because menu actions and buttons both have "text" but share no class
        // that offers it.
        EXPECT_EQ(object->property("text").toString().toStdString(), c.text) << c.file << ": " << c.object;
    }
}

TEST(InterfaceFiles, scanProgressIsAnIndeterminateIndicator)
{
    for (const char* file : {"TALVENScanViewController", "TALVENHomeViewController"}) {
        const auto root = loadFile(QString::fromLatin1(file));
        ASSERT_TRUE(root);
        auto* progress = find<QProgressBar>(root.get(), "scanProgress");
        ASSERT_TRUE(progress) << file;
        // QProgressBar shows a busy indicator instead of a percentage when its minimum and maximum
        // are both 0.
        EXPECT_EQ(progress->minimum(), 0) << file;
        EXPECT_EQ(progress->maximum(), 0) << file;
    }
}

// A click on a button inside a cell must not take the keyboard from the
// table, or the space bar stops reaching the table's preview toggle (a
// button may still be reached with Tab, as the history cell's image is).
TEST(InterfaceFiles, buttonsInsideCellsLeaveTheFocusToTheTable)
{
    for (const char* file : {"TALVENFolderCell", "TALVENDriveCell", "TALVENHistoryCell", "MainWindow"}) {
        const auto root = loadFile(QString::fromLatin1(file));
        ASSERT_TRUE(root);
        QList<QWidget*> cells;
        // In the cell files the root is itself the cell. In MainWindow the cells lie deeper and
        // are found by the loop below.
        if (root->property("identifier").isValid())
            cells << root.get();
        for (QWidget* w : root->findChildren<QWidget*>())
            if (w->property("identifier").isValid())
                cells << w;
        // Without a cell the loops below would check nothing and the test would pass.
        ASSERT_FALSE(cells.isEmpty()) << file;
        for (QWidget* cell : cells) {
            // The policies are bit sets. TabFocus lacks the ClickFocus bit and passes; StrongFocus
            // is TabFocus and ClickFocus together and fails.
            for (QAbstractButton* button : cell->findChildren<QAbstractButton*>())
                EXPECT_FALSE(button->focusPolicy() & Qt::ClickFocus) << file << ": " << button->objectName().toStdString();
        }
    }
}

TEST(InterfaceFiles, cellContextMenusOfferTheirActions)
{
    struct Case {
        const char* file;
        std::vector<const char*> actions;
    };
    const Case cases[] = {
        {"TALVENFolderCell", {"quickLookMenu", "showInFinderMenu", "showInfoMenu"}},
        {"TALVENDriveCell", {"showInFinderMenu", "showInfoMenu"}},
    };
    for (const Case& c : cases) {
        const auto root = loadFile(QString::fromLatin1(c.file));
        ASSERT_TRUE(root);
        // With this policy Qt builds the context menu from the widget's own actions() list. An
        // action that exists in the file but was not added to the root would not appear, so the
        // names are collected from that list.
        EXPECT_EQ(root->contextMenuPolicy(), Qt::ActionsContextMenu) << c.file;
        QStringList inMenu;
        for (QAction* action : root->actions())
            inMenu << action->objectName();
        for (const char* action : c.actions)
            EXPECT_TRUE(inMenu.contains(QString::fromLatin1(action))) << c.file << ": " << action << " not in the menu";
    }
}

TEST(MainWindowFile, tabViewHasOnePageForEachSectionInOrder)
{
    const auto root = loadFile(QStringLiteral("MainWindow"));
    ASSERT_TRUE(root);
    auto* tabs = find<QStackedWidget>(root.get(), "tabView");
    ASSERT_TRUE(tabs);
    // The position is the page's index in the stack, so moving a page in the file changes which
    // section an index shows.
    const QStringList pages = {"driveTab", "homeTab", "scanTab", "historyTab"};
    // Has to hold before the loop, because widget(i) returns null for an index past the last page.
    ASSERT_EQ(tabs->count(), pages.size());
    for (int i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(tabs->widget(i)->objectName(), pages[i]) << "page " << i;
        // The window controller puts the section's view into this layout.
        ASSERT_TRUE(tabs->widget(i)->layout()) << pages[i].toStdString();
        // An empty layout without margins lets the section's view fill the whole page; anything
        // already in it would share the space.
        EXPECT_EQ(tabs->widget(i)->layout()->count(), 0) << pages[i].toStdString();
        EXPECT_EQ(tabs->widget(i)->layout()->contentsMargins(), QMargins()) << pages[i].toStdString();
    }
    // The window opens on the drive page.
    EXPECT_EQ(tabs->currentIndex(), 0);
}

TEST(MainWindowFile, splitViewHoldsTheSidebarThenTheTabs)
{
    const auto root = loadFile(QStringLiteral("MainWindow"));
    ASSERT_TRUE(root);
    auto* split = find<QSplitter>(root.get(), "splitView");
    ASSERT_TRUE(split);
    // The widgets are taken by index below, so there must be exactly two.
    ASSERT_EQ(split->count(), 2);
    EXPECT_EQ(split->widget(0)->objectName(), QStringLiteral("outlineTable"));
    EXPECT_EQ(split->widget(1)->objectName(), QStringLiteral("tabView"));
    // The sidebar keeps its width while the window grows; on the old systems
    // the controller puts the divider at 240, which the sidebar must allow.
    EXPECT_EQ(split->widget(0)->sizePolicy().horizontalStretch(), 0);
    // With a stretch of 0 on one side and more than 0 on the other, the extra width goes to the
    // tabs.
    EXPECT_GT(split->widget(1)->sizePolicy().horizontalStretch(), 0);
    EXPECT_LE(split->widget(0)->minimumWidth(), 240);
    EXPECT_GE(split->widget(0)->maximumWidth(), 240);
}

TEST(MainWindowFile, sidebarCellsAreDirectChildrenOfTheSidebarForItToPool)
{
    const auto root = loadFile(QStringLiteral("MainWindow"));
    ASSERT_TRUE(root);
    auto* sidebar = findObject(root.get(), QStringLiteral("outlineTable"));
    ASSERT_TRUE(sidebar);
    for (const char* cell : {"driveCell", "folderCell", "scanCell", "historyCell"}) {
        QObject* object = findObject(root.get(), QString::fromLatin1(cell));
        ASSERT_TRUE(object) << cell;
        // Being somewhere below the sidebar is not enough: a cell placed inside another container
        // would have that container as its parent and fail here.
        EXPECT_EQ(object->parent(), sidebar) << cell;
    }
}

TEST(MainWindowFile, everyMenuItemIsReachableFromTheMenuBar)
{
    const auto root = loadFile(QStringLiteral("MainWindow"));
    ASSERT_TRUE(root);
    auto* menuBar = find<QMenuBar>(root.get(), "menuBar");
    ASSERT_TRUE(menuBar);
    QSet<QAction*> reachable;
    // Goes one level down from the menu bar. A wired item that sits only in a submenu is not
    // collected and would be reported as being in no menu.
    for (QAction* top : menuBar->actions())
        if (QMenu* menu = top->menu())
            for (QAction* item : menu->actions())
                reachable.insert(item);
    for (QAction* action : root->findChildren<QAction*>()) {
        // Only items that send an action have to be reachable. Others, such as the actions that
        // stand for the menus themselves, are passed over.
        if (!action->property("action").isValid())
            continue;
        EXPECT_TRUE(reachable.contains(action)) << action->objectName().toStdString() << " is in no menu";
        EXPECT_FALSE(action->text().isEmpty()) << action->objectName().toStdString();
    }
}

TEST(MainWindowFile, isGreyWithRoomForTheDrawnTitleStrip)
{
    const auto root = loadFile(QStringLiteral("MainWindow"));
    ASSERT_TRUE(root);
    // Device grey 0.36718 in 8-bit components, whether the window is active or not.
    const QColor grey(94, 94, 94);
    // The palette keeps a colour for each group, so a file that sets only the active one would
    // change shade when the window loses focus. The expected component comes from 0.36718 x 255 =
    // 93.6, rounded to 94.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        EXPECT_EQ(root->palette().color(group, QPalette::Window), grey) << "group " << int(group);
    EXPECT_TRUE(root->autoFillBackground());

    // A list of "class:name" entries separated by spaces. Splitting it compares whole entries, so
    // a longer name that merely contains one of these does not match. The name windowController is
    // the one the menu actions use before the dot.
    const QString objects = root->property("nibObjects").toString();
    EXPECT_TRUE(objects.split(' ').contains(QStringLiteral("TALVENWindowController:windowController"))) << objects.toStdString();
    EXPECT_TRUE(objects.split(' ').contains(QStringLiteral("TALVENAppDelegate:appDelegate"))) << objects.toStdString();

    // The title view paints a strip of this height behind the title bar row.
    auto* titleBar = find<QWidget>(root.get(), "titleBar");
    ASSERT_TRUE(titleBar);
    const int height = root->property("titleBarHeight").toInt();
    EXPECT_GT(height, 0);
    // Equal minimum and maximum heights fix the row at the height of the painted strip, whatever
    // the window's size.
    EXPECT_EQ(titleBar->minimumHeight(), height);
    EXPECT_EQ(titleBar->maximumHeight(), height);
    // A row that filled its own background would cover the strip painted behind it.
    EXPECT_FALSE(titleBar->autoFillBackground());
    // The strip and the row line up only if the row is the first item and no margin pushes it
    // down.
    EXPECT_EQ(root->layout()->itemAt(0)->widget(), titleBar);
    EXPECT_EQ(root->layout()->contentsMargins().top(), 0);
}

// The window with its four sections in place must fit a 1280 x 800 screen
// with room for a panel.
TEST(MainWindowFile, fitsASmallScreenWithEverySection)
{
    const auto window = loadFile(QStringLiteral("MainWindow"));
    ASSERT_TRUE(window);
    auto* tabs = find<QStackedWidget>(window.get(), "tabView");
    ASSERT_TRUE(tabs);
    // In the same order as the pages of tabView, because the loop pairs them by index.
    const char* sections[] = {"TALVENDriveViewController", "TALVENHomeViewController", "TALVENScanViewController",
                              "TALVENHistoryViewController"};
    for (int i = 0; i < 4; ++i) {
        auto view = loadFile(QString::fromLatin1(sections[i]));
        ASSERT_TRUE(view) << sections[i];
        // Adding the view to the layout makes it a child of the page, so the window deletes it
        // from then on. release() keeps the unique_ptr from deleting it a second time.
        tabs->widget(i)->layout()->addWidget(view.release());
    }
    // 740 leaves 60 of the 800 pixels for the panel.
    const QSize fits(1280, 740);
    // expandedTo() takes the larger value in each direction, so both the minimum the layout needs
    // and a minimum set in the file count.
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
    EXPECT_LE(minimum.width(), fits.width());
    EXPECT_LE(minimum.height(), fits.height());
    // The size the window starts with has to fit as well, not just the smallest one it can be
    // given.
    EXPECT_LE(window->width(), fits.width());
    EXPECT_LE(window->height(), fits.height());

    auto sheet = loadFile(QStringLiteral("VantoryPreferences"));
    ASSERT_TRUE(sheet);
    // The sheet has to fit inside the window at its starting size.
    EXPECT_LE(sheet->minimumSizeHint().width(), window->width());
    EXPECT_LE(sheet->minimumSizeHint().height(), window->height());
}

TEST(PreferencesFile, eachMatrixTurnsOnOneRowAtATime)
{
    const auto sheet = loadFile(QStringLiteral("VantoryPreferences"));
    ASSERT_TRUE(sheet);
    auto* hidden = find<QButtonGroup>(sheet.get(), "hiddenItemMatrix");
    auto* large = find<QButtonGroup>(sheet.get(), "largeFileMatrix");
    ASSERT_TRUE(hidden && large);
    for (QButtonGroup* matrix : {hidden, large}) {
        const QString name = matrix->objectName();
        // The rows are indexed 0 to 4 below, so the count has to hold first.
        ASSERT_EQ(matrix->buttons().size(), 5) << name.toStdString();
        EXPECT_TRUE(matrix->exclusive());
        // Row r is the r-th button of the group, named after it.
        for (int r = 0; r < 5; ++r) {
            // Row 0 of the first group must be called hiddenItemMatrix_0. The place in buttons()
            // gives the row number, so reordering the buttons in the file would change what a row
            // means.
            EXPECT_EQ(matrix->buttons()[r]->objectName(), QStringLiteral("%1_%2").arg(name).arg(r));
            EXPECT_TRUE(qobject_cast<QRadioButton*>(matrix->buttons()[r]));
            EXPECT_FALSE(matrix->buttons()[r]->text().isEmpty());
        }
    }
    // Puts the second matrix in a known state that must survive every click on the first. Radio
    // buttons under one parent exclude each other unless button groups keep them apart.
    large->buttons()[4]->click();
    // The order jumps up, down and up again, so that turning off the previous row is tested in
    // both directions.
    for (int r : {0, 3, 1, 4}) {
        hidden->buttons()[r]->click();
        EXPECT_EQ(hidden->buttons().indexOf(hidden->checkedButton()), r);
        // Looks at each row and not just at checkedButton(), which names one button and would not
        // show a second one left on.
        for (int other = 0; other < 5; ++other)
            EXPECT_EQ(hidden->buttons()[other]->isChecked(), other == r) << "row " << other << " after " << r;
        EXPECT_EQ(large->checkedButton(), large->buttons()[4]) << "the other matrix changed";
    }
}

TEST(PreferencesFile, checkBoxesStartEnabled)
{
    const auto sheet = loadFile(QStringLiteral("VantoryPreferences"));
    ASSERT_TRUE(sheet);
    for (const char* name : {"showNotificationCheck", "notificationSoundCheck", "diskGraphCheck", "folderGraphCheck"}) {
        auto* check = find<QCheckBox>(sheet.get(), name);
        ASSERT_TRUE(check) << name;
        EXPECT_TRUE(check->isEnabled()) << name;
        EXPECT_FALSE(check->text().isEmpty()) << name;
    }
}

// --- Through the application's own loader ---------------------------------
//
// Stand-ins for the classes the files name but other parts of the program
// provide: each slot records that it was called, so a click on a control
// shows that the loader wired the file's action to the right object.

struct Call {
    // Used only for comparison with the expected target, never to reach the object.
    QObject* target;
    QString slot;
};
std::vector<Call>& calls()
{
    static std::vector<Call> recorded;
    return recorded;
}
// Defines a whole method whose recorded text is its own name, so the text cannot drift from the
// slot. The classes below use it under "public slots", which puts each method in the meta-object
// where the loader can find it by name.
#define RECORDED(name) void name() { calls().push_back({this, QStringLiteral(#name)}); }

}  // namespace

// Plays the owner of every file, so it carries the slots of all the view controllers and of the
// preferences together. A new target without a dot in the catalogue needs a line here, or the
// loader finds no slot to connect.
class StandInOwner : public QObject, public NibOwner {
    Q_OBJECT
public:
    // Counts instead of setting a flag, so that being woken twice is noticed as well.
    int awakeCount = 0;
    void awakeFromNib() override { ++awakeCount; }
public slots:
    RECORDED(scanButtonPressed)
    RECORDED(scanClicked)
    RECORDED(cancelClicked)
    RECORDED(sortClicked)
    RECORDED(drillUpOneLevel)
    RECORDED(leftOutLineClicked)
    RECORDED(continueClicked)
    RECORDED(refreshClicked)
    RECORDED(launchClicked)
    RECORDED(deleteAllClicked)
    RECORDED(HiddenItemMatrixChanged)
    RECORDED(LargeFileMatrixChanged)
    RECORDED(SizeMeasureMatrixChanged)
    RECORDED(showNotificationChecked)
    RECORDED(notificationSoundChecked)
    RECORDED(diskGraphColorChecked)
    RECORDED(folderGraphColorChecked)
    RECORDED(customHomeFolder)
    RECORDED(removeHomeFolder)
    RECORDED(closePreferenceSheet)
};

// Made by the loader itself from the window file's nibObjects entry and found under the name
// windowController. Its slots are the parts after the dot in the menu actions' targets.
class StandInWindowController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
public slots:
    RECORDED(showPreferenceSheet)
    RECORDED(openInAppStore)
    RECORDED(terminate)
    RECORDED(importScan)
    RECORDED(openDiskUtility)
    RECORDED(openFinder)
    RECORDED(openSystemPreferences)
    RECORDED(openWebHelp)
    RECORDED(supportClicked)
    RECORDED(openUrlWebsite)
    RECORDED(openUrlFacebook)
    RECORDED(openUrlTwitter)
    RECORDED(googleClicked)
    RECORDED(showAbout)
    RECORDED(undoMoveToTrash)
};

// Has no slots because no catalogued action targets it. It exists so that the window file's entry
// for it can be made.
class StandInAppDelegate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

// Records only the two slots that QWidget does not have. The file's other window actions,
// showMinimized and close, reach QWidget's own slots and leave no record.
class StandInWindow : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
public slots:
    RECORDED(toggleFullScreen)
    RECORDED(performZoom)
};

// Derives from TableCellView, as the files declare for the cell it stands for. The cell is the
// target of its own controls, so these slots answer to "folderCellView." in the catalogue.
class StandInFolderCell : public TableCellView {
    Q_OBJECT
public:
    using TableCellView::TableCellView;
public slots:
    RECORDED(clickedFolder)
    RECORDED(clickedName)
    RECORDED(showQuickLook)
    RECORDED(showInFinder)
    RECORDED(showInfo)
};

// Has the same showInFinder and showInfo as the folder cell; the recorded target tells the two
// apart.
class StandInDriveCell : public TableCellView {
    Q_OBJECT
public:
    using TableCellView::TableCellView;
public slots:
    RECORDED(ejectDrive)
    RECORDED(showInFinder)
    RECORDED(showInfo)
};

class StandInHistoryCell : public TableCellView {
    Q_OBJECT
public:
    using TableCellView::TableCellView;
public slots:
    RECORDED(imageClicked)
    RECORDED(deleteClicked)
};

namespace {

// Loads the same catalogue through NibLoader, which makes the registered classes and connects the
// actions, so that clicks can be followed to their slots.
class InterfaceFileThroughLoaderTest : public ::testing::TestWithParam<InterfaceFile> {
protected:
    static void SetUpTestSuite()
    {
        // Runs once, before the suite's first test. Registration has to come before loading, since
        // the loader makes objects from the class names written in the files.
        registerControlClasses();
        TableView::registerInterfaceClasses();
        // The text is the class name in the file and the template argument is what gets made for
        // it, so the files load here without the program's real window and cells.
        NibLoader::registerWidgetClass<StandInWindow>(QStringLiteral("TALVENWindow"));
        NibLoader::registerWidgetClass<StandInFolderCell>(QStringLiteral("TALVENFolderCellView"));
        NibLoader::registerWidgetClass<StandInDriveCell>(QStringLiteral("TALVENDriveCellView"));
        NibLoader::registerWidgetClass<StandInHistoryCell>(QStringLiteral("TALVENHistoryCellView"));
        NibLoader::registerObjectClass<StandInWindowController>(QStringLiteral("TALVENWindowController"));
        NibLoader::registerObjectClass<StandInAppDelegate>(QStringLiteral("TALVENAppDelegate"));
    }
};

QObject* findInResult(const NibLoadResult& result, const QString& name)
{
    // A load can give several top-level objects, so each is compared itself and then searched. The
    // first match wins, and null means that none has the name.
    for (QObject* top : result.topLevelObjects) {
        if (top->objectName() == name)
            return top;
        if (QObject* child = top->findChild<QObject*>(name))
            return child;
    }
    return nullptr;
}

// Every file loads without a single report, makes our registered classes
// for real, wakes its owner, and every control calls the slot it names.
TEST_P(InterfaceFileThroughLoaderTest, loadsCleanlyAndEveryControlReachesItsSlot)
{
    const InterfaceFile& f = GetParam();
    // Declared before the loaded objects, so it is destroyed after them and their connections
    // never point at an owner that is gone.
    StandInOwner owner;
    const NibLoadResult result = NibLoader::loadNib(QString::fromLatin1(f.name), &owner);
    // Takes over the objects without a parent; the others are deleted by theirs, and owning them
    // here too would delete them twice. This comes before the first assertion so that an early
    // return frees them as well.
    std::vector<std::unique_ptr<QObject>> keep;
    for (QObject* top : result.topLevelObjects)
        if (!top->parent())
            keep.emplace_back(top);
    ASSERT_TRUE(result.loaded()) << f.name;
    EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join("\n").toStdString();
    EXPECT_EQ(owner.awakeCount, 1);

    for (const Outlet& outlet : f.outlets) {
        const QString declared = QString::fromLatin1(outlet.className);
        const bool ours = kCustomClasses.count(declared) != 0;
        // Outlets of Qt's own classes were already checked with the plain loader; this loop is
        // about classes that need registration.
        if (!ours || !NibLoader::isWidgetClassRegistered(declared))
            continue;
        QObject* object = findInResult(result, QString::fromLatin1(outlet.name));
        ASSERT_TRUE(object) << f.name << ": " << outlet.name;
        // The stand-ins carry their own class names; the rest are the real classes.
        static const QSet<QString> standIns = {"TALVENWindow", "TALVENFolderCellView", "TALVENDriveCellView",
                                               "TALVENHistoryCellView"};
        const QByteArray made = object->metaObject()->className();
        if (standIns.contains(declared))
            EXPECT_TRUE(made.startsWith("StandIn")) << f.name << ": " << outlet.name << " is a " << made.data();
        else
            EXPECT_TRUE(object->inherits(outlet.className)) << f.name << ": " << outlet.name << " is a " << made.data();
    }

    for (const Action& action : f.actions) {
        QObject* control = findInResult(result, QString::fromLatin1(action.control));
        ASSERT_TRUE(control) << f.name << ": " << action.control;
        const QString target = QString::fromLatin1(action.target);
        // Holds for a target without a dot, where the whole text is the slot.
        QObject* expectedTarget = &owner;
        QString slot = target;
        if (target.contains('.')) {
            // "windowController.terminate" splits into the object windowController and the slot
            // terminate.
            expectedTarget = findInResult(result, target.section('.', 0, 0));
            slot = target.section('.', 1);
        }
        ASSERT_TRUE(expectedTarget) << f.name << ": no " << target.toStdString();
        // Qt's own slots (the window buttons) are checked by the clean load above.
        if (expectedTarget->metaObject()->indexOfSlot(QMetaObject::normalizedSignature(qPrintable(slot + "()")))
            < expectedTarget->metaObject()->methodOffset())
            continue;

        // Only slots declared by the target's own class get this far, since inherited ones have an
        // index below methodOffset(). Emptying the list makes the count below belong to this one
        // click.
        calls().clear();
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->click();
        else if (auto* menuItem = qobject_cast<QAction*>(control))
            menuItem->trigger();
        else if (auto* group = qobject_cast<QButtonGroup*>(control))
            group->buttons().value(std::min<qsizetype>(2, group->buttons().size() - 1))->click();
        // No call means the control is not connected, and two mean it is connected twice. The
        // assertion also protects the access to element 0 below.
        ASSERT_EQ(calls().size(), 1u) << f.name << ": " << action.control << " -> " << action.target;
        EXPECT_EQ(calls()[0].target, expectedTarget) << f.name << ": " << action.control;
        EXPECT_EQ(calls()[0].slot, slot) << f.name << ": " << action.control;
    }
}

// Uses the same catalogue as the first suite, so one new entry brings a file under both loaders.
INSTANTIATE_TEST_SUITE_P(AllFiles, InterfaceFileThroughLoaderTest, ::testing::ValuesIn(interfaceFiles()),
                         [](const ::testing::TestParamInfo<InterfaceFile>& info) { return std::string(info.param.name); });

}  // namespace

#include "InterfaceFilesTest.moc"
