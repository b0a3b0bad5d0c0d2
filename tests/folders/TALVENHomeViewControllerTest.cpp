// The home-folder section driven for real on the offscreen platform with
// HOME on a temporary folder: the setup page and its check, the scan, rows
// and labels, "scanhome.archive" and its date at the next start, drilling
// and sorting, a cancelled scan, a save that fails on a full disk, an
// unreadable stored result, previews, and large levels built in the
// background.

#include "app/TALVENAppDelegate.h"
#include "folders/TALVENFolderCellView.h"
#include "folders/TALVENHomeViewController.h"
#include "platform/Alert.h"
#include "platform/Bookmark.h"
#include "platform/OpenPanel.h"
#include "platform/Threads.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "quicklook/TALVENQuicklookController.h"
#include "scan/VNTTreeArchive.h"
#include "tests/folders/FolderSectionFixture.h"
#include "tests/support/qt/PrivateSessionBus.h"
#include "tests/support/std/FullFileSystem.h"
#include "tests/support/std/TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using vantory::test::FolderSectionFixture;
using vantory::test::FullFileSystem;
using vantory::test::PrivateSessionBus;
using vantory::test::TemporaryFolder;
using vantory::test::outlet;
using vantory::test::rowNames;

// The upper bound of each long wait, not its usual length: qWaitFor returns as soon as its
// condition holds, so only a failing run takes the full 30 seconds.
constexpr int kWaitMs = 30000;
// The defaults entry that holds the home bookmark. The tests write and remove it directly, so it
// has to be the same key the section reads and setup writes.
const QString kHomeKey = QStringLiteral("homeFolder");

std::string text(const TALVENFolderSection& section, const char* label)
{
    return vantory::test::text(outlet<QLabel>(section, label));
}

// A missing or unopenable file gives the same empty array as an empty one. A before-and-after
// comparison proves something only once the first bytes are known not to be empty.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The home fixture: every row and total known.
void makeHome(const TemporaryFolder& home)
{
    // Documents adds up to 3000 + 100 = 3100 and .local to 40, so by size the top level reads
    // 5000, 3100, 40, 10, and the total is 8150 bytes.
    home.writeFile("big.bin", 5000);
    home.writeFile("Documents/report.txt", 3000);
    home.writeFile("Documents/Old/x", 100);
    home.writeFile(".profile", 10);
    home.writeFile(".local/share/Trash/files/gone", 40);
}

// Gives each test its own HOME with known content, and clears the two things that outlive a
// section: the bookmark in the defaults and the archive file. A test that wants either of them
// puts it there itself, before it makes the section.
class TALVENHomeViewControllerTest : public FolderSectionFixture<TALVENHomeViewController> {
protected:
    void SetUp() override
    {
        setUpDelegate(&PrivateSessionBus::instance());
        // Read before HOME is replaced on the next line, since TearDown puts this value back.
        oldHome_ = qgetenv("HOME");
        qputenv("HOME", QByteArray::fromStdString(home_.path()));
        makeHome(home_);
        // Without a bookmark or an archive, each test begins as a first start, whatever the test
        // before it stored.
        UserDefaults::standardUserDefaults().removeObjectForKey(kHomeKey);
        QFile::remove(TALVENHomeViewController::itemArchivePath());
    }

    void TearDown() override
    {
        // The sections end first, while HOME, the stored file and the delegate are all still in
        // place.
        endSections();
        // The size is static, so the value of 2 that one test sets would otherwise carry over into
        // the tests after it.
        TALVENFolderSection::setLargeLevelSize(0);
        UserDefaults::standardUserDefaults().removeObjectForKey(kHomeKey);
        QFile::remove(TALVENHomeViewController::itemArchivePath());
        qputenv("HOME", oldHome_);
        delegate_.reset();
    }

    // Returns a section whose start-up work is over: shown, its background threads ended and their
    // queued events handled. A signal sent during that work has already gone by when this returns.
    // The section belongs to the fixture, so the reference dies with sections_.clear().
    TALVENHomeViewController& makeSection()
    {
        TALVENHomeViewController& section = showSection(std::make_unique<TALVENHomeViewController>());
        EXPECT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));
        // The end of a thread is not enough: what it posted to the main thread waits in the event
        // queue until events are processed here.
        QCoreApplication::processEvents();
        return section;
    }

    // The home folder set up as a stored bookmark, as a previous run left it.
    void storeHomeBookmark(const std::string& folder)
    {
        // A failed ASSERT in a helper returns from the helper alone. The calling test is marked as
        // failed but runs on, without a bookmark.
        ASSERT_TRUE(Bookmark::storeBookmarkForURL(UserDefaults::standardUserDefaults(),
                                                  QUrl::fromLocalFile(QString::fromStdString(folder)), kHomeKey));
    }

    // Continue, the panel answered with `folder`.
    bool chooseInSetup(TALVENHomeViewController& section, const std::string& folder)
    {
        // The panel may appear some time after the click, hence the wait on the section's own
        // window. False means that no panel came up or that the choice could not be made in it.
        section.continueClicked();
        QWidget* window = section.view()->window();
        if (!QTest::qWaitFor([&] { return OpenPanel::visiblePanel(window) != nullptr; }, kWaitMs))
            return false;
        return OpenPanel::chooseInVisiblePanel(window, QString::fromStdString(folder));
    }

    // Scan, then the result shown and, for a completed scan, its save ended.
    bool scan(TALVENHomeViewController& section, bool cancelAtOnce = false)
    {
        // Both spies exist before the click, so a signal sent early in the scan is counted too.
        // Being local, they count this scan's signals and not those of an earlier one.
        QSignalSpy installed(&section, &TALVENHomeViewController::resultInstalled);
        QSignalSpy stored(&section, &TALVENHomeViewController::resultStored);
        section.scanClicked();
        // The scan has to be running as soon as the click returns. A refused click ends here at
        // once, instead of after a 30-second wait for a signal that will not come.
        if (!section.isScanRunningNow())
            return false;
        // The cancel follows the click directly, with no wait between the two.
        if (cancelAtOnce)
            section.cancelClicked();
        // A cancelled scan stores nothing.
        return QTest::qWaitFor([&] { return installed.count() > 0; }, kWaitMs)
               && (cancelAtOnce || QTest::qWaitFor([&] { return stored.count() > 0; }, kWaitMs));
    }

    // Waits up to 5 seconds for an alert on the section's window, takes its text and answers it,
    // so that it does not stay open over the next steps. With no alert it returns a placeholder,
    // which makes the caller's comparison fail with a readable message.
    QString alertText(TALVENHomeViewController& section)
    {
        QMessageBox* box = nullptr;
        (void)QTest::qWaitFor([&] { return (box = Alert::visibleAlert(section.view()->window())) != nullptr; }, 5000);
        if (!box)
            return QStringLiteral("(no alert)");
        // Copied before the alert is answered, because the box should not be touched after that.
        const QString shown = box->informativeText();
        Alert::answerVisibleAlert(section.view()->window(), Alert::FirstButtonReturn);
        return shown;
    }

    TemporaryFolder home_;
    QByteArray oldHome_;
};

// The bookmark decides the page, not the archive: a valid result on disk is neither loaded nor
// shown while no home folder is set up.
TEST_F(TALVENHomeViewControllerTest, aFirstStartShowsTheSetupPageAndLoadsNothing)
{
    // Even with a stored result on disk.
    auto stored = VNTFileContainer::make(home_.path(), 0);
    stored->appendItem("old", 5);
    ASSERT_TRUE(VNTTreeArchive::writeRootToFile(*stored, QFile::encodeName(TALVENHomeViewController::itemArchivePath()).toStdString()));
    TALVENHomeViewController& section = makeSection();
    EXPECT_EQ(section.currentPage(), TALVENHomeViewController::SetupPage);
    EXPECT_TRUE(section.homeFolder().isEmpty());
    EXPECT_TRUE(section.scanArray().empty());
    EXPECT_FALSE(section.drillResults());
    section.scanClicked();
    EXPECT_FALSE(section.isScanRunningNow()) << "no scan without a folder";
}

// A stored entry that is not a bookmark, or one of a folder that is gone:
// the setup page again, and Scan does nothing.
TEST_F(TALVENHomeViewControllerTest, aHomeFolderEntryThatDoesNotResolveShowsTheSetupPage)
{
    auto gone = std::make_unique<TemporaryFolder>();
    // The bookmark is made while the folder still exists; the reset below then removes the folder,
    // leaving well-formed bookmark data that leads nowhere.
    const QByteArray goneBookmark = Bookmark::bookmarkDataForURL(QUrl::fromLocalFile(QString::fromStdString(gone->path())));
    ASSERT_FALSE(goneBookmark.isNull());
    gone.reset();
    struct Case {
        const char* name;
        QVariant stored;
    };
    const Case cases[] = {
        {"text, not bookmark data", QVariant(QStringLiteral("/home/someone"))},
        {"bytes of another format", QVariant(QByteArray("VNBM\x07garbage"))},
        {"a bookmark of a folder that is gone", QVariant(goneBookmark)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the entry of the case before, so nothing has to be removed between the turns.
        UserDefaults::standardUserDefaults().setObject(c.stored, kHomeKey);
        TALVENHomeViewController& section = makeSection();
        EXPECT_EQ(section.currentPage(), TALVENHomeViewController::SetupPage);
        EXPECT_TRUE(section.homeFolder().isEmpty());
        section.scanClicked();
        EXPECT_FALSE(section.isScanRunningNow());
        // Ends this case's section, so the next turn reads the new entry with a fresh one. The
        // reference `section` is invalid from here on.
        sections_.clear();
    }
}

// The chosen folder is the home folder when it is the same folder as $HOME
// (or the password database's home), whatever path leads to it.
TEST_F(TALVENHomeViewControllerTest, setupAcceptsTheHomeFolderByIdentityOnly)
{
    home_.makeFolder("Documents/Nested");
    TemporaryFolder elsewhere;
    elsewhere.makeLink("link-to-home", home_.path());
    // Linux names are case-sensitive: another letter case is another folder.
    TemporaryFolder parent;
    // Two separate folders whose names differ in case alone. With HOME on "Alice", choosing
    // "alice" has to be refused although both exist.
    parent.makeFolder("Alice");
    parent.makeFolder("alice");

    // `chosen` is the answer given to the panel, and `home` is what HOME holds while the section
    // runs.
    struct Case {
        const char* name;
        std::string chosen;
        std::string home;
        bool accepted;
    };
    const Case cases[] = {
        {"the home folder itself", home_.path(), home_.path(), true},
        {"a link to it", elsewhere.path() + "/link-to-home", home_.path(), true},
        {"a sub-folder", home_.path() + "/Documents", home_.path(), false},
        {"a letter-case variant", parent.path() + "/alice", parent.path() + "/Alice", false},
        {"the same name in its own case", parent.path() + "/Alice", parent.path() + "/Alice", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("HOME", QByteArray::fromStdString(c.home));
        // An accepted case leaves its bookmark behind. Were it kept, the next section would not
        // open on the setup page and the ASSERT below would stop the test.
        UserDefaults::standardUserDefaults().removeObjectForKey(kHomeKey);
        TALVENHomeViewController& section = makeSection();
        ASSERT_EQ(section.currentPage(), TALVENHomeViewController::SetupPage);
        ASSERT_TRUE(chooseInSetup(section, c.chosen));
        if (c.accepted) {
            EXPECT_EQ(section.currentPage(), TALVENHomeViewController::ResultsPage);
            EXPECT_FALSE(section.homeFolder().isEmpty());
            EXPECT_TRUE(UserDefaults::standardUserDefaults().objectForKey(kHomeKey).isValid());
            EXPECT_TRUE(section.scanArray().empty()) << "no scan and no load until Scan";
            EXPECT_EQ(text(section, "totalLabel"), "");
        } else {
            // Reading the text also answers the alert, so the checks below see the section after
            // the refusal has been dismissed.
            EXPECT_EQ(alertText(section).toStdString(),
                      "The folder was not your home folder.\nPlease select your home folder again.");
            EXPECT_EQ(section.currentPage(), TALVENHomeViewController::SetupPage);
            EXPECT_FALSE(UserDefaults::standardUserDefaults().objectForKey(kHomeKey).isValid());
        }
        sections_.clear();
    }
}

// One pass through the whole life of a result: setup, scan, stored file, notification, preview,
// drilling and sorting, then a second section that starts from what the first one stored. The
// steps build on each other, so their order matters.
TEST_F(TALVENHomeViewControllerTest, scansStoresBrowsesAndShowsTheStoredResultAtTheNextStart)
{
    const std::string path = home_.path();
    const QString archive = TALVENHomeViewController::itemArchivePath();
    TALVENHomeViewController& section = makeSection();
    ASSERT_TRUE(chooseInSetup(section, path));
    ASSERT_EQ(section.currentPage(), TALVENHomeViewController::ResultsPage);

    ASSERT_TRUE(scan(section));
    EXPECT_FALSE(section.isScanRunningNow());
    // Largest first: 5000, then 3000 + 100 = 3100 for Documents, then 40 and 10.
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"big.bin", "Documents", ".local", ".profile"}));
    // 5000 + 3100 + 40 + 10 = 8150 bytes, shown with 1000 bytes to the KB.
    EXPECT_EQ(text(section, "totalLabel"), "8.15 KB");
    EXPECT_EQ(section.drillDownPath(), path);
    EXPECT_EQ(text(section, "folderNameField"), path);
    EXPECT_EQ(Bookmark::accessCount(section.homeFolder()), 0) << "the access ends with the scan";

    // The result file, and the date label from it.
    std::string error;
    // The file is read here without the section, which shows that the total is on disk and not
    // just on screen.
    auto stored = VNTTreeArchive::readRootFromFile(QFile::encodeName(archive).toStdString(), &error);
    ASSERT_TRUE(stored) << error;
    EXPECT_EQ(stored->valueOfSubitems(), 5000u + 3000u + 100u + 10u + 40u);
    // Kept for the end of the test as well: the next start has to show this same date, not the
    // time at which it loaded the file.
    const QDateTime created = TALVENHomeViewController::creationDateOfFile(archive);
    ASSERT_TRUE(created.isValid());
    EXPECT_EQ(text(section, "dateLabel"), TALVENViewController::formatDate(created).toStdString());
    // Notifications are checked only when there is a server to receive them; the rest of the test
    // does not depend on it.
    if (server_) {
        ASSERT_TRUE(server_->waitForNotifications(1));
        EXPECT_EQ(server_->notifications().back().body.toStdString(), path + " \u2014 8.15 KB");
    }

    // A file previews through the shared controller; a folder drills.
    TALVENFolderCellView* first = cellAt(section, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->itemPath(), path + "/big.bin");
    first->clickedName();
    ASSERT_FALSE(TALVENQuicklookController::sharedStore().qlArray().empty());
    EXPECT_EQ(TALVENQuicklookController::sharedStore().qlArray().front(), path + "/big.bin");
    // This controller is built from the defaults alone, so its home URL has to come from the
    // bookmark that setup stored there.
    auto quickLook = TALVENQuicklookController::makePrivate(UserDefaults::standardUserDefaults());
    EXPECT_EQ(quickLook->homeURL().toLocalFile().toStdString(), path) << "previews run under the home bookmark";

    section.drillDownOneLevel("Documents");
    EXPECT_EQ(section.drillDownPath(), path + "/Documents");
    // Still by size: 3000 for report.txt before 100 for Old.
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"report.txt", "Old"}));
    EXPECT_TRUE(outlet<QWidget>(section, "backButton")->isVisible());
    section.sortClicked();
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"Old", "report.txt"}));
    // The title names the order the next press would give, not the current one: the rows are by
    // name now, so the button offers size.
    EXPECT_EQ(outlet<TALVENButton>(section, "sortButton")->title().toStdString(), "Sort by size");
    section.drillDownOneLevel("missing");
    EXPECT_EQ(section.drillDownPath(), path + "/Documents") << "a name no child has is refused";
    section.drillUpOneLevel();
    EXPECT_EQ(section.drillDownPath(), path);
    // Going up returns to the size order, although the level below had been switched to names.
    EXPECT_TRUE(section.sortBySizeFlag());
    EXPECT_EQ(outlet<TALVENButton>(section, "sortButton")->title().toStdString(), "Sort by name");
    EXPECT_FALSE(outlet<QWidget>(section, "backButton")->isVisible());

    // The trash folder inside .local/share has the trash icon.
    section.drillDownOneLevel(".local");
    section.drillDownOneLevel("share");
    ASSERT_EQ(rowNames(section), (std::vector<std::string>{"Trash"}));
    TALVENFolderCellView* trash = cellAt(section, 0);
    ASSERT_TRUE(trash);
    // The icon is asked of the filler directly, with the level on screen and its full path, as the
    // place in the tree decides whether a folder counts as trash.
    EXPECT_EQ(TALVENScanCellFiller::iconName(*section.scanArray().front(),
                                             TALVENScanCellFiller::trashPlaceOfLevel(*section.drillResults(), path + "/.local/share")),
              "trash_full.png");

    // The next start shows the stored result at its top, with the file's date.
    sections_.clear();
    // Built by hand instead of with makeSection(), which waits until the stored result has been
    // loaded. A spy created after that would miss the signal, so here it is connected before the
    // view is shown.
    sections_.push_back(std::make_unique<TALVENHomeViewController>());
    TALVENHomeViewController& again = *sections_.back();
    QSignalSpy installed(&again, &TALVENHomeViewController::resultInstalled);
    again.view()->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return installed.count() > 0; }, kWaitMs));
    EXPECT_EQ(again.currentPage(), TALVENHomeViewController::ResultsPage);
    EXPECT_EQ(rowNames(again), (std::vector<std::string>{"big.bin", "Documents", ".local", ".profile"}));
    EXPECT_EQ(text(again, "dateLabel"), TALVENViewController::formatDate(created).toStdString());
    EXPECT_EQ(outlet<TALVENButton>(again, "sortButton")->title().toStdString(), "Sort by name");
}

// A completed scan sets the reference: file bytes, rows, total and date. A second scan is then
// cancelled, and each of these has to be as it was.
TEST_F(TALVENHomeViewControllerTest, aCancelledScanLeavesTheStoredFileAndShowsTheLastResultAgain)
{
    storeHomeBookmark(home_.path());
    TALVENHomeViewController& section = makeSection();
    ASSERT_TRUE(scan(section));
    const QString archive = TALVENHomeViewController::itemArchivePath();
    const QByteArray before = fileBytes(archive);
    // Rules out a missing file, for which both reads would be empty and the comparison after the
    // cancel would pass without proving anything.
    ASSERT_FALSE(before.isEmpty());
    const std::vector<std::string> rows = rowNames(section);
    const std::string total = text(section, "totalLabel");
    const std::string date = text(section, "dateLabel");
    // Gives the second scan enough to do to be caught running, and makes a wrong result visible:
    // 2000 files of 10 bytes are 20,000, so a completed scan would list "many" first, above
    // big.bin with 5000.
    for (int i = 0; i < 2000; ++i)
        home_.writeFile("many/f" + std::to_string(i), 10);

    ASSERT_TRUE(scan(section, /*cancelAtOnce=*/true));
    EXPECT_EQ(fileBytes(archive), before);
    // The last completed result, not the cancelled one's part, nor nothing.
    EXPECT_EQ(rowNames(section), rows);
    EXPECT_TRUE(section.drillResults());
    // Both point to the same root, so the section stands at the top of the restored result and not
    // at some level inside it.
    EXPECT_EQ(section.scanResults().get(), section.drillResults().get());
    EXPECT_EQ(text(section, "totalLabel"), total);
    EXPECT_EQ(text(section, "dateLabel"), date);
    EXPECT_EQ(text(section, "folderNameField"), home_.path());
    EXPECT_EQ(Bookmark::accessCount(section.homeFolder()), 0);
    if (server_) {
        // The first scan's completion is one notification and the cancelled scan's end is the
        // second.
        ASSERT_TRUE(server_->waitForNotifications(2));
        // rfind with position 0 tests for a prefix. How far the scan got differs from run to run,
        // so the figure after "stopped at" is left out of the comparison.
        EXPECT_EQ(server_->notifications().back().body.toStdString().rfind(home_.path() + " \u2014 stopped at ", 0), 0u)
            << server_->notifications().back().body.toStdString();
    }
    // A refresh builds that result's rows again.
    section.refreshTable();
    EXPECT_EQ(rowNames(section), rows);
    EXPECT_EQ(text(section, "folderNameField"), home_.path());
}

// The home folder gone at the moment Scan is pressed (not mounted, renamed):
// a failed scan, not an empty result over the stored one.
TEST_F(TALVENHomeViewControllerTest, aHomeFolderThatCannotBeOpenedKeepsTheStoredResultAndSaysWhy)
{
    storeHomeBookmark(home_.path());
    TALVENHomeViewController& section = makeSection();
    ASSERT_TRUE(scan(section));
    const QString archive = TALVENHomeViewController::itemArchivePath();
    const QByteArray before = fileBytes(archive);
    ASSERT_FALSE(before.isEmpty());
    const std::vector<std::string> rows = rowNames(section);
    ASSERT_FALSE(rows.empty());
    const std::string moved = home_.path() + "-away";
    // The folder is renamed while the bookmark stays in the defaults, so the section passes its
    // start normally and meets the missing path only when it scans.
    ASSERT_EQ(::rename(home_.path().c_str(), moved.c_str()), 0);

    QSignalSpy installed(&section, &TALVENHomeViewController::resultInstalled);
    section.scanClicked();
    // A scan that fails to open its folder announces its end through this signal too, so the wait
    // works without a new result.
    ASSERT_TRUE(QTest::qWaitFor([&] { return installed.count() > 0; }, kWaitMs));
    // The file is compared after the background threads have ended, so a late write to the archive
    // could not slip past the check.
    ASSERT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));
    QCoreApplication::processEvents();
    // Put back before the checks, so that the temporary folder is at its own path again even when
    // one of them fails.
    ASSERT_EQ(::rename(moved.c_str(), home_.path().c_str()), 0);

    EXPECT_EQ(fileBytes(archive), before);
    EXPECT_EQ(text(section, "noteLabel"), "The folder could not be scanned: No such file or directory.");
    EXPECT_EQ(rowNames(section), rows) << "the result on screen stays";
    EXPECT_TRUE(section.scanResults());
    EXPECT_FALSE(section.isScanRunningNow());
    EXPECT_TRUE(outlet<TALVENButton>(section, "scanButton")->isEnabled());
    if (server_) {
        ASSERT_TRUE(server_->waitForNotifications(1));
        // The first scan's notification already satisfies the wait above. The pause gives a second
        // one time to arrive, since the count would otherwise be taken too early to notice it.
        QTest::qWait(200);
        EXPECT_EQ(server_->notifications().size(), 1u) << "only the first scan's completion is posted";
    }
}

// The stored file's state before and after: one unreadable at start, one
// that a save on a full disk must not lose.
TEST_F(TALVENHomeViewControllerTest, aStoredResultSurvivesWhatCannotBeReadOrSaved)
{
    struct Case {
        const char* name;
        bool unreadable;   // else: readable, then a scan whose save fails on a full disk
    };
    const Case cases[] = {{"an unreadable file", true}, {"a full disk", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that the small file system lasts for exactly one turn. It
        // goes at the end of the turn, after the section and its threads.
        std::optional<FullFileSystem> full;
        const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
        if (!c.unreadable) {
            // Not filled yet, because the old result still has to be written to it; fill() below
            // takes the remaining space afterwards.
            full.emplace("data/Vantory", /*fillNow=*/false);
            // Mounting is not possible on every machine. Just this case is passed over, as the
            // other one needs no mount, and it happens before XDG_DATA_HOME is changed, so there
            // is nothing to restore.
            if (!full->mounted()) {
                std::cout << "[ SKIPPED ] " << c.name << ": " << full->whyNot() << "\n";
                continue;
            }
            qputenv("XDG_DATA_HOME", QByteArray::fromStdString(full->path() + "/data"));
        }
        // Asked for after XDG_DATA_HOME is set, because the path follows that variable and has to
        // lie on the small file system in the full-disk case.
        const QString archive = TALVENHomeViewController::itemArchivePath();
        if (c.unreadable) {
            // The QFile closes at the end of this block, which flushes its text before fileBytes()
            // reads the file below.
            QFile file(archive);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not an archive");
        } else {
            auto old = VNTFileContainer::make(home_.path(), 0);
            old->appendItem("old.bin", 70);
            ASSERT_TRUE(VNTTreeArchive::writeRootToFile(*old, QFile::encodeName(archive).toStdString()));
            full->fill();
        }
        const QByteArray before = fileBytes(archive);
        storeHomeBookmark(home_.path());

        TALVENHomeViewController& section = makeSection();
        ASSERT_EQ(section.currentPage(), TALVENHomeViewController::ResultsPage);
        if (c.unreadable) {
            EXPECT_TRUE(section.scanArray().empty());
            EXPECT_EQ(text(section, "noteLabel"), TALVENFolderSection::unreadableResultText().toStdString());
            EXPECT_EQ(text(section, "dateLabel"), "");
            EXPECT_EQ(fileBytes(archive), before) << "left as it is until a scan replaces it";
            ASSERT_TRUE(scan(section));
            EXPECT_NE(fileBytes(archive), before) << "a completed scan replaces it";
            EXPECT_TRUE(VNTTreeArchive::readRootFromFile(QFile::encodeName(archive).toStdString()));
        } else {
            EXPECT_EQ(rowNames(section), (std::vector<std::string>{"old.bin"}));
            // The date of the old file, taken before the scan. As the save fails, that file stays
            // the stored one and its date has to stay on the label.
            const std::string date = text(section, "dateLabel");
            EXPECT_NE(date, "");
            // resultStored is sent after a failed save as well; otherwise scan() would time out
            // here and return false.
            ASSERT_TRUE(scan(section));
            EXPECT_EQ(rowNames(section), (std::vector<std::string>{"big.bin", "Documents", ".local", ".profile"}))
                << "the new result is shown all the same";
            EXPECT_EQ(text(section, "dateLabel"), date) << "the date keeps its text";
            EXPECT_EQ(text(section, "noteLabel"), "The result could not be saved: No space left on device");
            EXPECT_EQ(fileBytes(archive), before) << "the old result stays on disk";
        }
        // The section goes first, then its threads are waited for, so that nothing is still using
        // the small file system when it is taken down at the end of the turn.
        sections_.clear();
        EXPECT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));
        QFile::remove(archive);
        qputenv("XDG_DATA_HOME", oldDataHome);
    }
}

// A level above the background size is built off the main thread: the
// level before stays on screen until the new rows are in, and a sort asked
// meanwhile replaces the drill.
TEST_F(TALVENHomeViewControllerTest, largeLevelsAreSwappedInAndANewerChangeReplacesAnOlderOne)
{
    // Sizes 100 to 105, 615 bytes in all, which places "many" between report.txt with 3000 and Old
    // with 100 when sorted by size.
    for (int i = 0; i < 6; ++i)
        home_.writeFile("Documents/many/f" + std::to_string(i), 100 + i);
    storeHomeBookmark(home_.path());
    TALVENHomeViewController& section = makeSection();
    ASSERT_TRUE(scan(section));
    // Set after the scan, so the top level is already on screen. From here on Documents with its 3
    // entries and many with its 6 are both above the limit of 2.
    TALVENFolderSection::setLargeLevelSize(2);

    QSignalSpy shown(&section, &TALVENFolderSection::levelShown);
    // Returns before the new rows are in. The call on the next line therefore still looks up its
    // name among the top level's rows, and is refused.
    section.drillDownOneLevel("Documents");
    section.drillDownOneLevel("many");   // the rows shown are still the top's: no such folder there
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() > 0; }, kWaitMs));
    EXPECT_EQ(section.drillDownPath(), home_.path() + "/Documents");
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"report.txt", "many", "Old"}));

    section.drillDownOneLevel("many");
    EXPECT_TRUE(section.isBuildingLevel());
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"report.txt", "many", "Old"})) << "the level before stays";
    // The sort applies to Documents, the level on screen, and not to "many", which was still being
    // built.
    section.sortClicked();   // on the level shown, replacing the drill
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() > 1; }, kWaitMs));
    // Leaves time for the replaced drill to show up late, which the count below would then reveal.
    QTest::qWait(50);
    // One for the drill into Documents and one for Documents sorted by name.
    EXPECT_EQ(shown.count(), 2) << "the replaced drill is never shown";
    EXPECT_EQ(section.drillDownPath(), home_.path() + "/Documents");
    // Capital letters sort before small ones, so Old comes ahead of many; an order that ignored
    // case would start with many.
    EXPECT_EQ(rowNames(section), (std::vector<std::string>{"Old", "many", "report.txt"}));
    EXPECT_FALSE(section.sortBySizeFlag());
}

} // namespace

namespace {

// The end of the application while a scan runs: the section cancels it and
// goes; the scan's thread ends within moments and touches nothing of it.
TEST_F(TALVENHomeViewControllerTest, aSectionThatGoesWhileItScansLeavesNoThreadBehind)
{
    // Enough files that the scan is expected to be still at work when it is cancelled a few lines
    // below.
    for (int i = 0; i < 3000; ++i)
        home_.writeFile("many/f" + std::to_string(i), 10);
    storeHomeBookmark(home_.path());
    const QString archive = TALVENHomeViewController::itemArchivePath();
    TALVENHomeViewController& section = makeSection();
    section.scanClicked();
    ASSERT_TRUE(section.isScanRunningNow());
    section.cancelScan();
    // Destroys the section without waiting for the scan's thread, so the thread has to finish
    // without it.
    sections_.clear();
    EXPECT_TRUE(waitForBackgroundThreads(std::chrono::seconds(10)));
    QCoreApplication::processEvents();   // what the scan's end queued finds no section
    // SetUp removed any earlier archive, so a file found here could only have come from this scan.
    EXPECT_FALSE(QFile::exists(archive)) << "a cancelled scan stores nothing";
}

} // namespace
