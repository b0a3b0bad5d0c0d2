// The folder cell from its interface file: clicks and menu items turn into
// drill and preview requests on the section, reveal and properties go to the
// file manager (a fake one on a private bus), all with the same path bytes.

#include "folders/TALVENFolderCellView.h"

#include "folders/FoldersRegistration.h"
#include "folders/TALVENScanCellFiller.h"
#include "folders/TALVENViewController.h"
#include "platform/FileManager.h"
#include "platform/NibLoader.h"
#include "platform/PlainText.h"
#include "platform/SystemLog.h"
#include "tests/support/qt/FakeDesktopServices.h"
#include "tests/support/qt/HostileNames.h"
#include "tests/support/qt/PrivateSessionBus.h"
#include "tests/support/std/TemporaryFolder.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vantory::test::FakeDesktopServices;
using vantory::test::PrivateSessionBus;
using vantory::test::TemporaryFolder;

// A section that records what its cells ask of it.
// The section's services: only a file manager, whose fallback opens
// folders into `opened`.
TALVENSectionServices withFileManager(const FileManager& fileManager)
{
    // Just the file manager is filled in, and by address, so the object passed in has to outlive
    // the section built from these services.
    TALVENSectionServices services;
    services.fileManager = &fileManager;
    return services;
}

// Stands in for the section behind a cell. It overrides the two requests a cell can make and
// stores their arguments byte for byte, so a test can compare them with the bytes it put in. No
// test asks it for its view.
class RecordingSection : public TALVENViewController {
public:
    explicit RecordingSection(const FileManager& fileManager)
        : TALVENViewController(QStringLiteral("NoSuchFile"), withFileManager(fileManager))
    {
        // The constructor body runs after the members are built, so the label already exists when
        // its address goes to the base.
        setFolderNameField(&field);
    }
    // A drill request carries the item's name alone, while a preview request carries the whole
    // path.
    void drillDownOneLevel(const std::string& name) override { drills.push_back(name); }
    void quickLookItem(const std::string& path) override { previews.push_back(path); }

    QLabel field;
    std::vector<std::string> drills;
    std::vector<std::string> previews;
};

// Loads a real cell from its interface file and ties it to a recording section. Tests set the row
// with fill(), act on the cell, then read the section's drills and previews or the folders opened
// by the file manager's fallback.
class FolderCellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerFolderClasses();
        cell_.reset(TALVENFolderCellView::tableCellViewWithNibNamed(QStringLiteral("TALVENFolderCell"), &section_));
        // A fatal failure in SetUp keeps the test body from running, which is why the tests use
        // the cell and its parts without checking them again.
        ASSERT_TRUE(cell_) << "the cell file did not load";
        ASSERT_TRUE(cell_->iconImage() && cell_->folderName() && cell_->folderSize() && cell_->folderGraph() &&
                    cell_->quickLookMenu());
        // The section was the owner for the load; this sets it as the one the cell sends requests
        // to. A test can clear this link and keep the cell.
        cell_->setMyViewController(&section_);
    }

    // Gives null when the cell has no action of that object name, and callers use the result at
    // once, so the name must match the interface file.
    QAction* menuItem(const char* name) const { return cell_->findChild<QAction*>(QString::fromLatin1(name)); }

    // An item's path is put together from two places: the folder comes from the section and the
    // name from the cell. "/data/music" and "song.mp3" give "/data/music/song.mp3". The flag
    // decides whether a click drills or previews, and whether the preview menu item is visible.
    void fill(const std::string& folder, const std::string& name, bool isFolder)
    {
        section_.setFolderPath(folder);
        cell_->setItemName(name);
        cell_->setAllowsClickDrill(isFolder);
    }

    // The order of these four members matters. The file manager's callback writes to this list,
    // the section holds the file manager's address, and the cell refers to the section. Members
    // are destroyed in reverse order, so each one goes before what it uses.
    std::vector<QUrl> openedFolders_;
    const FileManager fileManager_{[this](const QUrl& url) { openedFolders_.push_back(url); }};
    RecordingSection section_{fileManager_};
    std::unique_ptr<TALVENFolderCellView> cell_;
};

TEST_F(FolderCellTest, clicksDrillIntoFoldersAndPreviewFilesAndTheMenuItemFollowsTheRowKind)
{
    enum class Trigger { Icon, Name, QuickLookMenu };
    struct Case {
        const char* name;
        bool isFolder;
        Trigger trigger;
        std::vector<std::string> drills;
        std::vector<std::string> previews;
    };
    // The rows go from file to folder on one and the same cell, so they also check that a reused
    // cell changes its click and menu behaviour with the row kind.
    const Case cases[] = {
        {"file, icon", false, Trigger::Icon, {}, {"/data/music/song.mp3"}},
        {"file, name", false, Trigger::Name, {}, {"/data/music/song.mp3"}},
        {"file, menu", false, Trigger::QuickLookMenu, {}, {"/data/music/song.mp3"}},
        {"folder, icon", true, Trigger::Icon, {"song.mp3"}, {}},
        {"folder, name", true, Trigger::Name, {"song.mp3"}, {}},
        // The menu item is hidden on a folder row; invoked all the same, it previews.
        {"folder, menu", true, Trigger::QuickLookMenu, {}, {"/data/music/song.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The section is shared by all the cases, so requests left from the previous one would
        // fail the exact comparisons below.
        section_.drills.clear();
        section_.previews.clear();
        fill("/data/music", "song.mp3", c.isFolder);
        EXPECT_EQ(cell_->quickLookMenu()->isVisible(), !c.isFolder);
        switch (c.trigger) {
        case Trigger::Icon: QTest::mouseClick(cell_->iconImage(), Qt::LeftButton); break;
        case Trigger::Name: QTest::mouseClick(cell_->folderName(), Qt::LeftButton); break;
        case Trigger::QuickLookMenu: cell_->quickLookMenu()->trigger(); break;
        }
        EXPECT_EQ(section_.drills, c.drills);
        EXPECT_EQ(section_.previews, c.previews);
    }
}

// A screen reader hears what a click does and on what.
TEST_F(FolderCellTest, theButtonsSayWhatAClickDoes)
{
    struct Case {
        const char* name;
        bool isFolder;
        const char* icon;
        const char* description;
    };
    const Case cases[] = {
        {"Music", true, "Open the folder Music", "Opens the folder"},
        {"notes.txt", false, "Preview the file notes.txt", "Previews the file"},
        {"Tom & Jerry <b>", false, "Preview the file Tom & Jerry <b>", "Previews the file"},
    };
    // Narrow on purpose: the 120-character name at the end of the test must not fit, or there
    // would be no ellipsis to find.
    cell_->resize(220, 24);
    for (const Case& c : cases) {
        fill("/data", c.name, c.isFolder);
        QAccessibleInterface* icon = QAccessible::queryAccessibleInterface(cell_->iconImage());
        QAccessibleInterface* name = QAccessible::queryAccessibleInterface(cell_->folderName());
        ASSERT_TRUE(icon && name) << c.name;
        EXPECT_EQ(icon->role(), QAccessible::Button) << c.name;
        EXPECT_EQ(icon->text(QAccessible::Name), QString::fromUtf8(c.icon));
        // The button's own text doubles an "&", so "Tom & Jerry <b>" matches here only if the
        // accessible name is kept apart from that text.
        EXPECT_EQ(name->text(QAccessible::Name), QString::fromUtf8(c.name)) << "the whole name, not the mnemonic";
        EXPECT_EQ(name->text(QAccessible::Description), QString::fromUtf8(c.description));
    }
    // A long name shown shortened is still read whole.
    const std::string longName(120, 'n');
    fill("/data", longName, false);
    // U+2026 is the ellipsis that marks a shortened name.
    EXPECT_TRUE(cell_->folderName()->text().contains(QChar(0x2026)));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(cell_->folderName())->text(QAccessible::Name),
              QString::fromStdString(longName));
}

class FolderCellHostileNameTest : public FolderCellTest,
                                  public ::testing::WithParamInterface<vantory::test::HostileName> {};

// The name button shows the name on one line with no mnemonic made of an
// "&", its tooltip shows it as written, and neither grows past the screen;
// the requests still carry the name's bytes.
TEST_P(FolderCellHostileNameTest, theNameIsShownAsWrittenAndAsked)
{
    const std::string& bytes = GetParam().name;
    // Decoding replaces bytes that are not UTF-8 with U+FFFD, so this string serves for comparing
    // what is displayed; the request at the end is compared with the bytes.
    const QString name = QString::fromStdString(bytes);
    cell_->resize(420, 24);
    cell_->show();
    // The expected text is worked out from the button's width, so the cell has to be laid out on
    // screen before it is filled.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cell_.get()));
    section_.setFolderPath("/data");
    TALVENScanCellFiller::fill(*cell_, TALVENFolderObject(bytes, bytes, VNTNumber::fromUnsigned(10), false), 100.0f,
                               0, &section_);

    QPushButton* button = cell_->folderName();
    const QString shown = button->text();
    EXPECT_FALSE(shown.contains(QLatin1Char('\n')));
    EXPECT_TRUE(QKeySequence::mnemonic(shown).isEmpty()) << "an \"&\" made a mnemonic";
    // Undoes the doubling before comparing: a name "a & b" is held by the button as "a && b" and
    // turns back into "a & b". The expected text is cut to the width the button has now.
    EXPECT_EQ(QString(shown).replace(QLatin1String("&&"), QLatin1String("&")),
              PlainText::elided(PlainText::singleLine(name), button->fontMetrics(), button->contentsRect().width()));
    const QSize screen = cell_->screen()->availableSize();
    EXPECT_LE(button->sizeHint().width(), screen.width());
    // Allows two lines of text and 12 pixels around them, so with a line spacing of 16 the limit
    // is 44. A name laid out over many lines would go past it.
    EXPECT_LE(button->sizeHint().height(), 2 * button->fontMetrics().lineSpacing() + 12);

    // Names of 21 characters and more have the whole name as their tooltip.
    ASSERT_GE(name.size(), 21);
    // Shows the tooltip directly instead of hovering and waiting for it.
    QToolTip::showText(button->mapToGlobal(QPoint(4, 4)), button->toolTip(), button);
    QLabel* tip = nullptr;
    // Qt gives no public access to the tooltip's label, so it is looked up by its class name among
    // the visible top-level widgets.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->inherits("QTipLabel"))
            tip = qobject_cast<QLabel*>(widget);
    ASSERT_TRUE(tip);
    // The tooltip is read as HTML and turned back into plain text, so markup in a name must come
    // out as typed. U+200B is a zero-width space, which permits a line break without showing; it
    // is dropped because it is not part of the name.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(tip->text()).toPlainText().remove(QChar(0x200b)), name);
    EXPECT_LE(tip->sizeHint().width(), screen.width());
    QToolTip::hideText();

    cell_->showQuickLook();
    ASSERT_EQ(section_.previews.size(), 1u);
    EXPECT_EQ(section_.previews[0], "/data/" + bytes);
}

INSTANTIATE_TEST_SUITE_P(Names, FolderCellHostileNameTest, ::testing::ValuesIn(vantory::test::hostileNames()),
                         [](const ::testing::TestParamInfo<vantory::test::HostileName>& info) {
                             // The label becomes part of the test's name, so GoogleTest needs it
                             // to be unique and made of ASCII letters, digits and underscores.
                             return std::string(info.param.label);
                         });

TEST_F(FolderCellTest, atTheTopOfTheRootTheItemPathBeginsWithTwoSlashes)
{
    // Folder and name are joined with a slash whatever the folder ends in: "/" + "/" + "etc" gives
    // "//etc". The file manager's URI for the same item has a single slash, as a later test
    // checks.
    fill("/", "etc", false);
    cell_->showQuickLook();
    ASSERT_EQ(section_.previews.size(), 1u);
    EXPECT_EQ(section_.previews[0], "//etc");
}

TEST_F(FolderCellTest, aNameThatIsNotUtf8KeepsItsBytesInEveryRequest)
{
    // A lone 0xE9 byte is not valid UTF-8, and a trip through QString would turn it into U+FFFD
    // for good. In such literals the character after the escape must not be a hex digit, or it
    // would be read as part of it; "s" and "." are fine.
    const std::string folder = "/data/caf\xe9";
    const std::string name = "r\xe9sum\xe9.txt";
    fill(folder, name, false);
    QTest::mouseClick(cell_->folderName(), Qt::LeftButton);
    // Only the row kind changes here, not the name, so the second click drills and the count of
    // previews stays at one.
    cell_->setAllowsClickDrill(true);
    QTest::mouseClick(cell_->iconImage(), Qt::LeftButton);

    ASSERT_EQ(section_.previews.size(), 1u);
    EXPECT_EQ(section_.previews[0], folder + "/" + name);
    ASSERT_EQ(section_.drills.size(), 1u);
    EXPECT_EQ(section_.drills[0], name);
    EXPECT_EQ(cell_->itemPath(), folder + "/" + name);
}

TEST_F(FolderCellTest, aReusedCellWhoseNameWasSetAsTextAloneUsesThatText)
{
    fill("/data", "caf\xe9", false);
    // The bytes from fill() would display as something other than this text, so they belong to an
    // earlier row and must not reach the request.
    cell_->folderName()->setText(QStringLiteral("notes.txt"));
    cell_->showQuickLook();
    ASSERT_EQ(section_.previews.size(), 1u);
    EXPECT_EQ(section_.previews[0], "/data/notes.txt");
}

TEST_F(FolderCellTest, withoutASectionNothingIsAsked)
{
    fill("/data", "a.txt", false);
    // The folder half of the path comes from the section, so without one the cell has no path to
    // give, even though its name is still set.
    cell_->setMyViewController(nullptr);
    cell_->clickedName();
    cell_->showQuickLook();
    EXPECT_TRUE(section_.previews.empty());
    EXPECT_EQ(cell_->itemPath(), "");
}

// Adds a fake file manager service on the private bus and captures the log lines. Where the bus is
// not running, the tests are skipped.
class FolderCellFileManagerTest : public FolderCellTest {
protected:
    void SetUp() override
    {
        PrivateSessionBus& bus = PrivateSessionBus::instance();
        if (!bus.isRunning())
            GTEST_SKIP() << "no private session bus: " << bus.error().toStdString();
        // Comes after the bus check, so a skipped test loads no cell. TearDown still runs after a
        // skip and therefore must not rely on anything set up here.
        FolderCellTest::SetUp();
        fileManager_ = std::make_unique<FakeDesktopServices>(bus.address(), FakeDesktopServices::FileManager);
        ASSERT_TRUE(fileManager_->isRegistered());
        // The observer is set for the whole process and captures this fixture, so TearDown has to
        // remove it before the fixture is destroyed.
        SystemLog::setObserver([this](const QByteArray& line) { logged_.push_back(line); });
    }
    void TearDown() override
    {
        SystemLog::setObserver(nullptr);
        FolderCellTest::TearDown();
    }

    // Hides the base fixture's member of the same name. In these tests the name means the fake
    // service at the far end of the bus, while the section goes on using the base's FileManager,
    // which calls it.
    std::unique_ptr<FakeDesktopServices> fileManager_;
    std::vector<QByteArray> logged_;
};

TEST_F(FolderCellFileManagerTest, revealAndPropertiesSendTheSameItemAsThePreview)
{
    fill("/data/My Music", "caf\xe9 & bar.mp3", false);
    cell_->showQuickLook();
    menuItem("showInFinderMenu")->trigger();
    menuItem("showInfoMenu")->trigger();
    // Both requests travel over the bus and arrive later, unlike the preview, which is recorded
    // during the call. The recorded calls can be read only after this wait.
    ASSERT_TRUE(fileManager_->waitForFileManagerCalls(2));

    ASSERT_EQ(section_.previews.size(), 1u);
    EXPECT_EQ(section_.previews[0], "/data/My Music/caf\xe9 & bar.mp3");
    // Percent-encoding works on the raw bytes: the space becomes %20, the "&" %26 and the single
    // byte 0xE9 becomes %E9, not the encoding of a replacement character.
    const QString uri = QStringLiteral("file:///data/My%20Music/caf%E9%20%26%20bar.mp3");
    EXPECT_EQ(QByteArray(FileManager::fileUriForPath(section_.previews[0])), uri.toLatin1());
    ASSERT_EQ(fileManager_->fileManagerCalls().size(), 2);
    EXPECT_EQ(fileManager_->fileManagerCalls()[0].method, QStringLiteral("ShowItems"));
    EXPECT_EQ(fileManager_->fileManagerCalls()[0].uris, QStringList{uri});
    EXPECT_EQ(fileManager_->fileManagerCalls()[1].method, QStringLiteral("ShowItemProperties"));
    EXPECT_EQ(fileManager_->fileManagerCalls()[1].uris, QStringList{uri});
    // The service answered, so the fallback that opens folders was not used.
    EXPECT_TRUE(openedFolders_.empty());

    // Only the reveal writes to the log, with the name as the field shows it;
    // the button's own text doubles the "&", so that it shows one and makes
    // no mnemonic of the letter after it.
    ASSERT_EQ(logged_.size(), 1u);
    // EF BF BD is U+FFFD in UTF-8: the log gets the readable form of the name, not its raw byte.
    EXPECT_EQ(logged_[0], QByteArray("name: caf\xEF\xBF\xBD & bar.mp3"));
    EXPECT_EQ(cell_->folderName()->text(), QStringLiteral("caf\uFFFD && bar.mp3"));
}

TEST_F(FolderCellFileManagerTest, theLogLineHasTheWholeNameWhileTheButtonShowsItShortened)
{
    const std::string name = std::string(200, 'y') + "\xe9.bin";
    cell_->resize(400, 36);
    cell_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cell_.get()));
    fill("/data", name, false);
    // Makes sure the name really is shortened at this width; otherwise the log check below would
    // prove nothing.
    ASSERT_NE(cell_->folderName()->text(), TALVENViewController::displayText(name));
    cell_->showInFinder();
    ASSERT_TRUE(fileManager_->waitForFileManagerCalls(1));
    ASSERT_EQ(logged_.size(), 1u);
    EXPECT_EQ(logged_[0], "name: " + TALVENViewController::displayText(name).toUtf8());
    // The end of the name is what shortening could lose, so finding it in the URI, with its raw
    // byte, shows that the whole name was sent.
    EXPECT_TRUE(fileManager_->fileManagerCalls()[0].uris.first().endsWith(QStringLiteral("y%E9.bin")));
}

TEST_F(FolderCellFileManagerTest, revealOfARootItemNamesItWithOneSlash)
{
    fill("/", "etc", true);
    cell_->showInFinder();
    ASSERT_TRUE(fileManager_->waitForFileManagerCalls(1));
    EXPECT_EQ(fileManager_->fileManagerCalls()[0].uris, QStringList{QStringLiteral("file:///etc")});
}

TEST_F(FolderCellFileManagerTest, withoutAFileManagerRevealOpensTheItemsFolder)
{
    // Takes the service off the bus, so the calls below fail and the section's FileManager has to
    // use its fallback. The fallback opens the folder holding the item, not the item itself.
    fileManager_.reset();
    fill("/data/music", "song.mp3", false);
    cell_->showInFinder();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !openedFolders_.empty(); }, 10000));
    EXPECT_EQ(openedFolders_[0].toString(), QStringLiteral("file:///data/music"));

    // A properties request has no fallback. The failures come back in the
    // order of the calls, so once the reveal sent after it has fallen back,
    // the properties request's answer is in too.
    cell_->showInfo();
    cell_->showInFinder();
    ASSERT_TRUE(QTest::qWaitFor([this] { return openedFolders_.size() >= 2; }, 10000));
    // Two openings for two reveals; a third would mean that the properties request had fallen back
    // as well.
    ASSERT_EQ(openedFolders_.size(), 2u);
    EXPECT_EQ(openedFolders_[1].toString(), QStringLiteral("file:///data/music"));
}

TEST(FolderCellNib, aFileWithoutAFolderCellOrNoFileAtAllGivesNothing)
{
    // This test has no fixture, so it registers the classes itself.
    registerFolderClasses();
    TemporaryFolder folder;
    folder.writeText("PlainCell.ui",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\"><class>PlainCell</class>"
                     "<widget class=\"QWidget\" name=\"plain\"/></ui>\n");
    // The search folders are shared by the whole process, so the temporary one is taken out again
    // at the end, leaving the others in place for later tests.
    NibLoader::addBundleFolder(QString::fromStdString(folder.path()));
    QObject owner;
    // This file loads, but its root is a plain widget, so the result is null just as for a name
    // that leads to no file.
    EXPECT_EQ(TALVENFolderCellView::tableCellViewWithNibNamed(QStringLiteral("PlainCell"), &owner), nullptr);
    EXPECT_EQ(TALVENFolderCellView::tableCellViewWithNibNamed(QStringLiteral("NoSuchCellFile"), &owner), nullptr);
    QStringList folders = NibLoader::bundleFolders();
    folders.removeAll(QString::fromStdString(folder.path()));
    NibLoader::setBundleFolders(folders);
}

} // namespace

namespace {

TEST_F(FolderCellTest, aLongNameIsShortenedOnScreenYetEveryRequestUsesItWhole)
{
    // With the ending added below, the name has 305 characters: 300 letters, one undecodable byte
    // shown as U+FFFD, and ".bin".
    const std::string name(300, 'x');
    cell_->resize(500, 36);
    cell_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cell_.get()));
    fill("/data", name + "\xe9.bin", false);
    const QString shown = cell_->folderName()->text();
    EXPECT_LT(shown.size(), 300);
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    cell_->clickedName();
    ASSERT_EQ(section_.previews.size(), 1u);
    EXPECT_EQ(section_.previews[0], "/data/" + name + "\xe9.bin");
    // Given room, the whole name shows again; a short name is never cut.
    cell_->resize(4000, 36);
    // The text is worked out again some time after the resize, hence the wait. The shortened form
    // had fewer than 300 characters, so passing 300 means the cell has made use of the new width.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell_->folderName()->text().size() > 300; }, 5000));
    fill("/data", "a.txt", false);
    EXPECT_EQ(cell_->folderName()->text(), QStringLiteral("a.txt"));
}

TEST_F(FolderCellTest, bytesSetBesideTextTheSectionSetsItselfAreUsed)
{
    section_.setFolderPath("/data");
    // Here the text is exactly what the bytes display as, so the cell takes the bytes as the
    // item's name. In the reused-cell test above the two differ and the text is used.
    cell_->folderName()->setText(TALVENViewController::displayText("caf\xe9"));
    cell_->setFolderNameBytes("caf\xe9");
    cell_->showQuickLook();
    ASSERT_EQ(section_.previews.size(), 1u);
    EXPECT_EQ(section_.previews[0], "/data/caf\xe9");
}

} // namespace
