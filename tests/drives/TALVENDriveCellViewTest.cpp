// The drive cell's actions for real: a tmpfs mounted below a temporary home
// folder becomes a row through the mount watcher; its eject button goes to a
// fake disk service on a private bus standing in for the system bus, whose
// Unmount really unmounts the tmpfs, so the row leaves through the watcher
// again. Failures show the "Vantory Message" sheet; a dismissed password
// prompt does not. Reveal and properties go to a fake file manager with the
// mount point's bytes. Mounting needs root, as in CI; elsewhere those tests
// are skipped.

#include "drives/TALVENDriveCellView.h"

#include "drives/DrivesRegistration.h"
#include "drives/TALVENDriveViewController.h"
#include "platform/Alert.h"
#include "platform/FileManager.h"
#include "platform/SystemLog.h"
#include "platform/VolumeEject.h"
#include "tests/drives/DrivesTestSupport.h"
#include "tests/support/qt/FakeDesktopServices.h"
#include "tests/support/qt/PrivateSessionBus.h"
#include "tests/support/std/TemporaryFolder.h"

#include <QMessageBox>
#include <QTextDocument>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/mount.h>

namespace {

using namespace vantory::test;

// Registering during static initialisation makes SetUp run before the first test, so the fixture
// below can read SystemBusEnvironment::available and skip. GoogleTest takes ownership of the
// environment, so nothing here may delete it; the variable exists only to make the registration
// happen.
[[maybe_unused]] ::testing::Environment* const kSystemBus =
    ::testing::AddGlobalTestEnvironment(new SystemBusEnvironment);

using Kind = VolumeEject::Outcome::Kind;

// A temporary home folder with a tmpfs mounted in it, for the test's life.
class MountedHome {
public:
    // A refused mount does not throw: the object is still usable, with the reason in why(), so a
    // caller has to check mountedAtStart() before relying on the volume. HOME is changed in either
    // case and put back by the destructor.
    explicit MountedHome(const std::string& name)
    {
        const char* home = std::getenv("HOME");
        // The value is copied because the later setenv may invalidate the pointer getenv returned.
        // An empty optional records that HOME was not set at all, which is different from being
        // set to an empty string.
        oldHome_ = home ? std::optional<std::string>(home) : std::nullopt;
        folder_.makeFolder(name);
        point_ = folder_.file(name);
        setenv("HOME", folder_.path().c_str(), 1);
        mounted_ = ::mount("vantory-stick", point_.c_str(), "tmpfs", 0, "size=256k") == 0;
        if (!mounted_)
            why_ = std::string("cannot mount a tmpfs (needs root): ") + std::strerror(errno);
    }
    // The body runs before folder_ is destroyed, so the tmpfs is gone before the folder holding it
    // is removed. MNT_DETACH takes the mount out of the tree even while something still uses it.
    ~MountedHome()
    {
        if (isMounted())
            ::umount2(point_.c_str(), MNT_DETACH);
        if (oldHome_)
            setenv("HOME", oldHome_->c_str(), 1);
        else
            unsetenv("HOME");
    }
    // Reads the mount table afresh on each call instead of trusting mounted_, because a test may
    // have unmounted the volume through the fake service in the meantime. A table that cannot be
    // read counts as not mounted.
    bool isMounted() const
    {
        const auto table = MountTable::readFile();
        if (!table)
            return false;
        for (const MountEntry& entry : MountTable::parse(*table))
            if (entry.mountPoint == point_)
                return true;
        return false;
    }
    bool mountedAtStart() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::string& point() const { return point_; }

private:
    TemporaryFolder folder_;
    std::string point_;
    std::optional<std::string> oldHome_;
    // The result of the first mount only; it stays true after an eject, so isMounted() is the one
    // to ask about the present state.
    bool mounted_ = false;
    std::string why_;
};

// Each test gets its own mount, fake service, window and section. The section reads the machine's
// real mounts, so rows other than the stick may be listed, and tests find theirs by mount point
// and not by index.
class DriveEjectTest : public ::testing::Test {
protected:
    // The order matters: the tmpfs is mounted and the service knows its drive before the section
    // is created, so the section's first read can already find both.
    void SetUp() override
    {
        if (!SystemBusEnvironment::available)
            GTEST_SKIP() << "no private bus: " << SystemBusEnvironment::why.toStdString();
        home_ = std::make_unique<MountedHome>("My Stick");
        if (!home_->mountedAtStart())
            GTEST_SKIP() << home_->why();
        fake_ = std::make_unique<FakeUDisks2>(PrivateSessionBus::instance().address());
        ASSERT_TRUE(fake_->isRegistered());
        const QByteArray point = QByteArray::fromStdString(home_->point());
        fake_->addDrive("Stick", true, true, false);
        fake_->addFilesystem("sdb1", {point}, "Stick", "MY STICK");
        // The hook captures the path by value, so it does not depend on home_. With flags of 0 the
        // call fails on a busy mount, where MNT_DETACH would not; on success the kernel's mount
        // table really changes, which is what the watcher needs to see.
        fake_->setUnmountHook([point](const QString&) { ::umount2(point.constData(), 0); });
        window_ = std::make_unique<QWidget>();
        window_->resize(900, 700);
        // A null list leaves the section's own volume source in place, and true turns the mount
        // watcher on; both are needed for the row to come and go with the real mount.
        loaded_ = std::make_unique<LoadedSection>(nullptr, true);
        ASSERT_TRUE(loaded_->view);
        // The view goes into window_ because the tests look for the message sheet on that window.
        loaded_->view->setParent(window_.get());
        window_->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return loaded_->rowOf(home_->point()) >= 0; }, kWaitMs))
            << "the tmpfs below the home folder was not listed";
    }
    // This also runs after a skip in SetUp, when some of these pointers are still empty; resetting
    // an empty one does nothing.
    void TearDown() override
    {
        if (QMessageBox* box = Alert::visibleAlert(window_.get()))
            box->done(0);
        // The section goes before the window that is the parent of its view, and the service
        // outlives the section that calls it. home_ goes last, so its unmount is not seen by a
        // live watcher.
        loaded_.reset();
        window_.reset();
        fake_.reset();
        home_.reset();
    }

    // The row is looked up anew on each call, since a reload can move it or replace its cell. Null
    // means that the stick is not listed or that no cell appeared in time.
    TALVENDriveCellView* stickCell()
    {
        const int row = loaded_->rowOf(home_->point());
        return row >= 0 ? loaded_->cellAt(row) : nullptr;
    }
    // Returns the outcome's Kind as an int, or nothing if no signal came within kWaitMs. The spy
    // exists before the click, so a signal sent during the click itself is counted too.
    std::optional<int> clickEject(TALVENDriveCellView* cell)
    {
        QSignalSpy finished(cell, &TALVENDriveCellView::ejectRequestFinished);
        QTest::mouseClick(cell->ejectButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return finished.count() > 0; }, kWaitMs))
            return std::nullopt;
        return finished.first().first().toInt();
    }

    std::unique_ptr<MountedHome> home_;
    std::unique_ptr<FakeUDisks2> fake_;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<LoadedSection> loaded_;
};

TEST_F(DriveEjectTest, ejectUnmountsThroughTheServiceAndTheRowLeavesThroughTheWatcher)
{
    TALVENDriveCellView* cell = stickCell();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->driveName()->text(), "MY STICK");
    EXPECT_TRUE(cell->isRemoveable());
    EXPECT_TRUE(cell->ejectButton()->isVisibleTo(cell));
    EXPECT_EQ(cell->ejectButton()->accessibleName(), "Eject MY STICK");

    const auto outcome = clickEject(cell);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, static_cast<int>(Kind::Done));
    // Ejecting takes two calls in this order: the file system is unmounted first, then the drive
    // is ejected.
    EXPECT_EQ(fake_->callSummary(), (QStringList{"Unmount sdb1", "Eject Stick"}));
    EXPECT_FALSE(home_->isMounted());
    // The finished signal reports the service's answer, while the row leaves only after the
    // watcher has led to another read, so this has to be waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return loaded_->rowOf(home_->point()) < 0; }, kWaitMs))
        << "the row stayed after the unmount";
    EXPECT_EQ(Alert::visibleAlert(window_.get()), nullptr);
}

TEST_F(DriveEjectTest, aFailureShowsTheSheetWithTheServicesMessageAndTheRowStays)
{
    struct Case {
        const char* name;
        bool removable;
        QString failingPath;
        QString method;
        QString message;
        QString text;
    };
    // The removable flag picks the verb of the first line, "ejected" or "unmounted"; the second
    // line is the service's message unchanged. As each case fails at Unmount, the volume is still
    // mounted for the next one.
    const Case cases[] = {
        {"eject", true, FakeUDisks2::blockPath("sdb1"), "Unmount", "Error unmounting: target is busy",
         "The volume could not be ejected.\nError unmounting: target is busy"},
        {"unmount", false, FakeUDisks2::blockPath("sdb1"), "Unmount", "Error unmounting: target is busy",
         "The volume could not be unmounted.\nError unmounting: target is busy"},
        {"markup in the message is shown as text", false, FakeUDisks2::blockPath("sdb1"), "Unmount",
         "<b>busy</b> & more", "The volume could not be unmounted.\n<b>busy</b> & more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_->clearCalls();
        fake_->failNext(c.failingPath, c.method,
                        {"org.freedesktop.UDisks2.Error.DeviceBusy", c.message});
        TALVENDriveCellView* cell = stickCell();
        ASSERT_TRUE(cell);
        // The flags are set on the cell itself, over what the row gave it, so one mounted volume
        // serves for both verbs.
        cell->setIsRemoveable(c.removable);
        cell->setIsUnmountable(true);
        const auto outcome = clickEject(cell);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(*outcome, static_cast<int>(Kind::Failed));
        // After a failed Unmount the Eject call must not follow.
        EXPECT_EQ(fake_->callSummary(), QStringList{"Unmount sdb1"});
        QMessageBox* box = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (box = Alert::visibleAlert(window_.get())) != nullptr; }, kWaitMs));
        EXPECT_EQ(box->text(), "Vantory Message");
        EXPECT_EQ(box->informativeText().toStdString(), c.text.toStdString());
        // Qt looks for a tag only before the first line break. The fixed sentence on the first
        // line therefore keeps "<b>busy</b>" on the second from turning the whole text into rich
        // text.
        EXPECT_FALSE(Qt::mightBeRichText(box->informativeText())) << "the sheet would render the message's markup";
        // The sheet has to be closed here, or the next case could find this one and compare the
        // wrong text.
        EXPECT_TRUE(Alert::answerVisibleAlert(window_.get(), Alert::FirstButtonReturn));
        EXPECT_TRUE(home_->isMounted());
        EXPECT_GE(loaded_->rowOf(home_->point()), 0);
    }
}

TEST_F(DriveEjectTest, aDismissedPasswordPromptAndASecondClickAreSilent)
{
    fake_->failNext(FakeUDisks2::blockPath("sdb1"), "Unmount",
                    {"org.freedesktop.UDisks2.Error.NotAuthorizedDismissed", "Not authorized"});
    TALVENDriveCellView* cell = stickCell();
    ASSERT_TRUE(cell);
    auto outcome = clickEject(cell);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, static_cast<int>(Kind::Silent));
    // That no sheet appears can only be checked by giving a late one time to show.
    QTest::qWait(100);
    EXPECT_EQ(Alert::visibleAlert(window_.get()), nullptr);
    EXPECT_TRUE(home_->isMounted());

    // Two quick clicks: the first ejects, the second finds the volume gone.
    fake_->clearCalls();
    cell = stickCell();
    ASSERT_TRUE(cell);
    QSignalSpy finished(cell, &TALVENDriveCellView::ejectRequestFinished);
    QTest::mouseClick(cell->ejectButton(), Qt::LeftButton);
    QTest::mouseClick(cell->ejectButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 2; }, kWaitMs));
    // Which click finishes first is not fixed, so the two outcomes are sorted. The expected pair
    // must therefore stand in the numeric order of the enum.
    QList<int> kinds{finished[0][0].toInt(), finished[1][0].toInt()};
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (QList<int>{static_cast<int>(Kind::Done), static_cast<int>(Kind::Silent)}));
    QTest::qWait(100);
    EXPECT_EQ(Alert::visibleAlert(window_.get()), nullptr);
    EXPECT_FALSE(home_->isMounted());
}

TEST(TALVENDriveCellView, revealAndPropertiesUseTheMountPointBytesAndLogTheirLines)
{
    PrivateSessionBus& bus = PrivateSessionBus::instance();
    if (!bus.isRunning())
        GTEST_SKIP() << "no private bus: " << bus.error().toStdString();
    FakeDesktopServices fileManager(bus.address(), FakeDesktopServices::FileManager);
    ASSERT_TRUE(fileManager.isRegistered());
    QStringList lines;
    SystemLog::setObserver([&](const QByteArray& line) { lines << QString::fromUtf8(line); });

    registerDriveClasses();
    std::unique_ptr<TALVENDriveCellView> cell(
        TALVENDriveCellView::tableCellViewWithNibNamed(QStringLiteral("TALVENDriveCell"), nullptr));
    ASSERT_TRUE(cell);
    // The path ends in the byte E9, which is not valid UTF-8 on its own. The URI must be built
    // from the bytes, giving %20 for the space and %E9 at the end; a detour through QString would
    // give U+FFFD and so %EF%BF%BD.
    TALVENDriveObject row("Holiday Photos", "/media/ann/Holiday Photos \xe9", VNTNumber::fromUnsigned(1000),
                          VNTNumber::fromUnsigned(500), VNTNumber::fromDouble(500), true, true, "msdos");
    row.setFileSystemTypeName("vfat");
    cell->fill(row, 1);
    cell->showInFinder();
    cell->showInfo();
    ASSERT_TRUE(fileManager.waitForFileManagerCalls(2));
    SystemLog::setObserver(nullptr);
    EXPECT_EQ(fileManager.fileManagerCalls()[0].method, "ShowItems");
    EXPECT_EQ(fileManager.fileManagerCalls()[0].uris, QStringList{"file:///media/ann/Holiday%20Photos%20%E9"});
    EXPECT_EQ(fileManager.fileManagerCalls()[1].method, "ShowItemProperties");
    EXPECT_EQ(fileManager.fileManagerCalls()[1].uris, QStringList{"file:///media/ann/Holiday%20Photos%20%E9"});
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].endsWith("name: Holiday Photos"));
    EXPECT_TRUE(lines[1].contains("startup: "));
    EXPECT_TRUE(lines[2].endsWith("******************* name: Holiday Photos"));
    // The comparison stops before the last character, because decoding the line as UTF-8 has
    // replaced the byte E9.
    EXPECT_TRUE(lines[3].contains("******************* open: /media/ann/Holiday Photos"));
}

// Properties with no file manager on the session bus: one message on the
// window, naming the drive and the cause (it did nothing without a word).
TEST(TALVENDriveCellView, propertiesWithoutAFileManagerSayWhy)
{
    PrivateSessionBus& bus = PrivateSessionBus::instance();
    if (!bus.isRunning())
        GTEST_SKIP() << "no private bus: " << bus.error().toStdString();
    registerDriveClasses();
    QWidget window;
    TALVENDriveCellView* cell = TALVENDriveCellView::tableCellViewWithNibNamed(QStringLiteral("TALVENDriveCell"), nullptr);
    ASSERT_TRUE(cell);
    // From here the window owns the cell and deletes it, which is why no unique_ptr holds it as in
    // the other tests.
    cell->setParent(&window);
    window.show();
    TALVENDriveObject row("Holiday Photos", "/media/ann/Holiday Photos", VNTNumber::fromUnsigned(1000),
                          VNTNumber::fromUnsigned(500), VNTNumber::fromDouble(500), true, true, "msdos");
    cell->fill(row, 1);
    cell->showInfo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Alert::visibleAlert(&window) != nullptr; }, kWaitMs));
    // Zero-width spaces, which only offer places to break a line, are taken out so that the text
    // can be compared as a reader sees it.
    const QString text = Alert::visibleAlert(&window)->informativeText().remove(QChar(0x200B));
    EXPECT_TRUE(text.startsWith(QStringLiteral("The properties of \u201cHoliday Photos\u201d cannot be shown: no file "
                                               "manager offers it on the session bus (org.freedesktop.FileManager1).")))
        << text.toStdString();
    EXPECT_TRUE(Alert::answerVisibleAlert(&window, Alert::FirstButtonReturn));
}

TEST(TALVENDriveCellView, withNeitherFlagTheButtonDoesNothing)
{
    registerDriveClasses();
    std::unique_ptr<TALVENDriveCellView> cell(
        TALVENDriveCellView::tableCellViewWithNibNamed(QStringLiteral("TALVENDriveCell"), nullptr));
    ASSERT_TRUE(cell);
    QSignalSpy finished(cell.get(), &TALVENDriveCellView::ejectRequestFinished);
    // With a mount point set, the missing removable and unmountable flags are the only reason left
    // for nothing to happen. Not even the finished signal is sent.
    cell->setMountPoint("/media/none");
    cell->ejectDrive();
    QTest::qWait(100);
    EXPECT_EQ(finished.count(), 0);
}

} // namespace
