// Eject and unmount against a fake disk service on a private bus standing in
// for the system bus: the calls made for each kind of volume, in order, with
// interactive authorisation allowed; failures with the service's message;
// the silent answers; FUSE mounts through fusermount3. Also the snapshot's
// reading of properties of the wrong type.

#include "platform/UDisks2Client.h"
#include "platform/VolumeEject.h"

#include "tests/support/qt/FakeUDisks2.h"
#include "tests/support/qt/PrivateSessionBus.h"
#include "tests/support/std/TemporaryFolder.h"

#include <QDBusObjectPath>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using vantory::test::FakeUDisks2;
using vantory::test::PrivateSessionBus;
using vantory::test::TemporaryFolder;
using Kind = VolumeEject::Outcome::Kind;

// Before any test: the system bus must be the private one from the first use.
class SystemBusEnvironment : public ::testing::Environment {
public:
    // The result is stored rather than asserted, so a machine without a private bus skips the
    // tests instead of failing them. The reason goes into why through the pointer, and the
    // fixture's SetUp prints it.
    void SetUp() override { available = FakeUDisks2::usePrivateBusAsSystemBus(&why); }
    // Static, because the fixture reads both values without holding the environment object, which
    // googletest owns once it is registered.
    static inline bool available = false;
    static inline QString why;
};
// The initialiser runs during static initialisation, which registers the environment before main
// starts the tests. Only that side effect is wanted, so the pointer is never read. googletest
// deletes the object, so nothing here may.
[[maybe_unused]] ::testing::Environment* const kSystemBus =
    ::testing::AddGlobalTestEnvironment(new SystemBusEnvironment);

const QString kBlockIface = QStringLiteral("org.freedesktop.UDisks2.Block");

class VolumeEjectTest : public ::testing::Test {
protected:
    // Each test gets a fresh fake service and a mount table that holds only the root. The volumes
    // under /media are therefore known solely through the objects a test adds to the fake.
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no test sees fake_ while it is
        // still null.
        if (!SystemBusEnvironment::available)
            GTEST_SKIP() << "no private bus: " << SystemBusEnvironment::why.toStdString();
        fake_ = std::make_unique<FakeUDisks2>(PrivateSessionBus::instance().address());
        ASSERT_TRUE(fake_->isRegistered());
        folder_.writeText("mountinfo", "28 1 254:0 / / rw - ext4 /dev/vda rw\n");
        tools_.mountInfoPath = folder_.file("mountinfo");
    }

    // Starts the request and spins the event loop until the callback has stored an outcome, for at
    // most 15 seconds. A timeout records a failure and returns an empty optional, so callers must
    // check the result before dereferencing it. ADD_FAILURE is used because the fatal assertions
    // need a function that returns void.
    std::optional<VolumeEject::Outcome> run(const std::string& mountPoint, VolumeEject::Mode mode)
    {
        std::optional<VolumeEject::Outcome> outcome;
        // Declared after outcome, so it is destroyed first on return. The callback writes to
        // outcome by reference.
        QObject context;
        VolumeEject::start(mountPoint, mode, &context, [&](const VolumeEject::Outcome& o) { outcome = o; }, tools_);
        if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 15000))
            ADD_FAILURE() << "no outcome for " << mountPoint;
        return outcome;
    }

    std::unique_ptr<FakeUDisks2> fake_;
    // Handed to every run, so a test can change the mount table path or the FUSE program between
    // two runs and the next one uses it.
    VolumeEject::Tools tools_;
    TemporaryFolder folder_;
};

// Kinds of volume, each with the objects the service would list.
struct EjectCase {
    const char* name;
    // Fills the emptied fake just before the case runs.
    std::function<void(FakeUDisks2&)> objects;
    VolumeEject::Mode mode;
    // The expected calls as "Method object", in the exact order they must reach the service.
    QStringList calls;
};

// Two mounted partitions on one drive, plus things that must stay untouched: an unmounted
// partition and the root on another drive. Ejecting by way of ONE has to take TWO down first.
void stickWithTwoPartitions(FakeUDisks2& f)
{
    // This drive can both eject and power off. The expected calls end in Eject, so ejecting takes
    // precedence.
    f.addDrive("Stick", true, true, true);
    f.addFilesystem("sdb1", {"/media/ann/ONE"}, "Stick", "ONE");
    f.addFilesystem("sdb2", {"/media/ann/TWO"}, "Stick", "TWO");
    f.addFilesystem("sdb3", {}, "Stick");   // not mounted: left alone
    f.addFilesystem("sda1", {"/"}, "Internal", "", true);
    f.addDrive("Internal", false, false, false);
}

// The drive cannot eject but can power off, so the sequence ends in PowerOff instead of Eject.
void diskThatPowersOff(FakeUDisks2& f)
{
    f.addDrive("Disk", true, false, true);
    f.addFilesystem("sdc1", {"/media/ann/ONE"}, "Disk");
}

// With neither ability on the drive, the unmount is the whole job and the outcome is still Done.
void removableThatCanDoNeither(FakeUDisks2& f)
{
    f.addDrive("Reader", true, false, false);
    f.addFilesystem("sde1", {"/media/ann/ONE"}, "Reader");
}

// The mounted file system sits on the clear-text device dm_2d0, which has no drive of its own. The
// way to the drive leads through CryptoBackingDevice to sdd1 and from there to Crypt. That gives
// the order: unmount dm_2d0, lock sdd1, eject Crypt. The lock has to follow the unmount, as a
// clear-text device in use cannot be closed.
void encryptedStick(FakeUDisks2& f)
{
    f.addDrive("Crypt", true, true, false);
    // UDisks2 sends device paths as byte arrays with a closing NUL. The length 10 is the nine
    // characters of /dev/sdd1 plus that NUL.
    f.setInterface(FakeUDisks2::blockPath("sdd1"), kBlockIface,
                   {{"Device", QByteArray("/dev/sdd1", 10)},
                    {"Drive", QVariant::fromValue(QDBusObjectPath(FakeUDisks2::drivePath("Crypt")))}});
    // No properties are needed: having the interface is what marks the block as an encrypted
    // container.
    f.setInterface(FakeUDisks2::blockPath("sdd1"), QStringLiteral("org.freedesktop.UDisks2.Encrypted"), {});
    // The object name is dm-0 with its hyphen written as _2d, the hex code of the character,
    // because D-Bus object paths do not allow hyphens.
    f.addFilesystem("dm_2d0", {"/media/ann/ONE"}, "");
    // The path "/" is how UDisks2 says that a block has no drive, since a D-Bus object path cannot
    // be empty.
    f.setInterface(FakeUDisks2::blockPath("dm_2d0"), kBlockIface,
                   {{"Device", QByteArray("/dev/dm-0", 10)},
                    {"Drive", QVariant::fromValue(QDBusObjectPath("/"))},
                    {"CryptoBackingDevice", QVariant::fromValue(QDBusObjectPath(FakeUDisks2::blockPath("sdd1")))}});
}

// A block without a drive leaves nothing to eject, so even EjectDrive mode comes down to one
// Unmount.
void loopImage(FakeUDisks2& f)
{
    f.addFilesystem("loop0", {"/media/ann/ONE"}, "");
}

TEST_F(VolumeEjectTest, eachKindOfVolumeGetsItsCallsInOrderWithAuthorisationAllowed)
{
    // The first and last cases use the same objects and the same mount point; only the mode
    // differs. EjectDrive touches sdb2, sdb1 and the drive, while Unmount touches sdb1 alone.
    const EjectCase cases[] = {
        {"stick: its other file systems, then this one, then eject", stickWithTwoPartitions,
         VolumeEject::Mode::EjectDrive, {"Unmount sdb2", "Unmount sdb1", "Eject Stick"}},
        {"not ejectable: power off", diskThatPowersOff, VolumeEject::Mode::EjectDrive,
         {"Unmount sdc1", "PowerOff Disk"}},
        {"neither: unmount only", removableThatCanDoNeither, VolumeEject::Mode::EjectDrive, {"Unmount sde1"}},
        {"encrypted: unmount the clear text, lock, eject", encryptedStick, VolumeEject::Mode::EjectDrive,
         {"Unmount dm_2d0", "Lock sdd1", "Eject Crypt"}},
        {"no drive: unmount", loopImage, VolumeEject::Mode::EjectDrive, {"Unmount loop0"}},
        {"unmount mode: this file system only", stickWithTwoPartitions, VolumeEject::Mode::Unmount,
         {"Unmount sdb1"}},
    };
    for (const EjectCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fake, so objects and recorded calls must both be emptied, or the
        // previous case would leak into this one's summary.
        fake_->clearObjects();
        fake_->clearCalls();
        c.objects(*fake_);
        const auto outcome = run("/media/ann/ONE", c.mode);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->kind, Kind::Done) << outcome->message.toStdString();
        EXPECT_EQ(fake_->callSummary(), c.calls);
        // Checked for every recorded call, so Lock, Eject and PowerOff must carry the flag as well
        // as Unmount.
        for (const FakeUDisks2::Call& call : fake_->calls())
            EXPECT_TRUE(call.interactiveAuthorizationAllowed) << call.method.toStdString();
    }
}

TEST_F(VolumeEjectTest, failuresCarryTheServicesMessageAndStopTheRestWhileSomeAnswersAreSilent)
{
    struct Case {
        const char* name;
        // The object and method together pick the call that fails. The same error can mean
        // different things on the requested file system and on its neighbour.
        QString failingObject;
        QString failingMethod;
        FakeUDisks2::Failure failure;
        Kind kind;
        QString message;
        QStringList calls;
    };
    const QString sdb1 = FakeUDisks2::blockPath("sdb1");
    const QString sdb2 = FakeUDisks2::blockPath("sdb2");
    const QString stick = FakeUDisks2::drivePath("Stick");
    // NotMounted shows the difference. On sdb2, the neighbour, it counts as already dealt with,
    // and the run goes on to Eject and Done. On sdb1, the requested one, it ends the run as Silent
    // with no Eject.
    const Case cases[] = {
        {"a busy target", sdb1, "Unmount",
         {"org.freedesktop.UDisks2.Error.DeviceBusy", "Error unmounting /dev/sdb1: target is busy"}, Kind::Failed,
         "Error unmounting /dev/sdb1: target is busy", {"Unmount sdb2", "Unmount sdb1"}},
        {"eject refused", stick, "Eject", {"org.freedesktop.UDisks2.Error.Failed", "Error ejecting"}, Kind::Failed,
         "Error ejecting", {"Unmount sdb2", "Unmount sdb1", "Eject Stick"}},
        {"the other partition is busy", sdb2, "Unmount", {"org.freedesktop.UDisks2.Error.DeviceBusy", "busy"},
         Kind::Failed, "busy", {"Unmount sdb2"}},
        {"the other partition went meanwhile", sdb2, "Unmount",
         {"org.freedesktop.UDisks2.Error.NotMounted", "not mounted"}, Kind::Done, "",
         {"Unmount sdb2", "Unmount sdb1", "Eject Stick"}},
        {"a dismissed password prompt", sdb1, "Unmount",
         {"org.freedesktop.UDisks2.Error.NotAuthorizedDismissed", "Dismissed"}, Kind::Silent, "",
         {"Unmount sdb2", "Unmount sdb1"}},
        {"already unmounted by another request", sdb1, "Unmount",
         {"org.freedesktop.UDisks2.Error.NotMounted", "not mounted"}, Kind::Silent, "",
         {"Unmount sdb2", "Unmount sdb1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_->clearObjects();
        fake_->clearCalls();
        stickWithTwoPartitions(*fake_);
        // Armed once the objects are in place and before the run starts, so the run itself meets
        // the failure.
        fake_->failNext(c.failingObject, c.failingMethod, c.failure);
        const auto outcome = run("/media/ann/ONE", VolumeEject::Mode::EjectDrive);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->kind, c.kind);
        EXPECT_EQ(outcome->message, c.message);
        // A call that fails is still recorded, so where the sequence stops, the list ends with the
        // failing call.
        EXPECT_EQ(fake_->callSummary(), c.calls);
    }
}

// The mount point is neither in the fake's objects nor in the mount table, so there is nothing to
// unmount and nothing to report.
TEST_F(VolumeEjectTest, aVolumeNoLongerMountedIsSilentAndMakesNoCall)
{
    stickWithTwoPartitions(*fake_);
    const auto outcome = run("/media/ann/GONE", VolumeEject::Mode::Unmount);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Kind::Silent);
    EXPECT_TRUE(fake_->calls().isEmpty());
}

TEST_F(VolumeEjectTest, theUsersFuseMountsGoThroughFusermountWithTheMountPointAsOneArgument)
{
    // The user_id option in the mount table tells whose FUSE mount it is, so the fixture has to
    // carry the real uid of the test process.
    const std::string uid = std::to_string(::getuid());
    // A blank and a byte that is not UTF-8 must reach the program as they are.
    const std::string point = folder_.file("my share \xe9");
    // The kernel writes a blank in a mount point as the octal escape \040, and the byte 0xe9 is
    // given here as \351. Both must be decoded for the entry to match point. The second entry
    // carries the uid plus one and so belongs to someone else.
    folder_.writeText("mountinfo", "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                   "90 28 0:50 / " + folder_.path() + "/my\\040share\\040\\351 rw - fuse.sshfs a@h:/ rw,user_id=" +
                                       uid + "\n"
                                   "91 28 0:51 / /srv/other rw - fuse.sshfs b@h:/ rw,user_id=" +
                                       std::to_string(::getuid() + 1) + "\n");
    const std::string log = folder_.file("args");
    const std::string good = folder_.file("fusermount-good");
    const std::string bad = folder_.file("fusermount-bad");
    // Writes each argument followed by a bar, which makes the argument boundaries visible. A mount
    // point split at its blank would show an extra bar after "my".
    folder_.writeText("fusermount-good", "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > '" + log + "'\n");
    folder_.writeText("fusermount-bad", "#!/bin/sh\necho 'fusermount3: entry not found' >&2\nexit 1\n");
    ::chmod(good.c_str(), 0755);
    ::chmod(bad.c_str(), 0755);

    tools_.fuseUnmountProgram = QString::fromStdString(good);
    auto outcome = run(point, VolumeEject::Mode::Unmount);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Kind::Done) << outcome->message.toStdString();
    QFile args(QString::fromStdString(log));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // Compared as raw bytes, since decoding the output as UTF-8 would alter the 0xe9.
    EXPECT_EQ(args.readAll().toStdString(), "-u|" + point + "|");

    tools_.fuseUnmountProgram = QString::fromStdString(bad);
    outcome = run(point, VolumeEject::Mode::Unmount);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Kind::Failed);
    // The text comes from the program's standard error, without the newline that echo adds.
    EXPECT_EQ(outcome->message, "fusermount3: entry not found");

    // A program that cannot be started must still produce an outcome rather than leave the caller
    // waiting.
    tools_.fuseUnmountProgram = QStringLiteral("/no/such/program");
    outcome = run(point, VolumeEject::Mode::Unmount);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Kind::Failed);

    // Another user's FUSE mount is not ours to unmount.
    outcome = run("/srv/other", VolumeEject::Mode::Unmount);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Kind::Failed);
    // Covers all the runs above: none of the FUSE mounts led to a call to the disk service.
    EXPECT_TRUE(fake_->calls().isEmpty());
}

TEST_F(VolumeEjectTest, theSnapshotTakesPropertiesOfTheWrongTypeAsAbsent)
{
    // "yes" and the number 1 would both convert to true, so false for them shows that the type is
    // checked and nothing is converted. CanPowerOff has the right type and must survive its bad
    // neighbours.
    fake_->setInterface(FakeUDisks2::drivePath("Odd"), QStringLiteral("org.freedesktop.UDisks2.Drive"),
                        {{"Removable", QStringLiteral("yes")}, {"Ejectable", 1}, {"CanPowerOff", true}});
    // Each value has a plausible type that is not the one UDisks2 uses: Device is text instead of
    // bytes, IdLabel bytes instead of text, HintSystem a number, and Drive plain text instead of
    // an object path.
    fake_->setInterface(FakeUDisks2::blockPath("odd1"), kBlockIface,
                        {{"Device", QStringLiteral("/dev/odd1")},
                         {"IdLabel", QByteArray("label")},
                         {"HintSystem", 1},
                         {"Drive", FakeUDisks2::drivePath("Odd")}});
    // UDisks2 sends mount points as an array of byte arrays, not of strings. The block therefore
    // counts as having a file system, but with no mount points.
    fake_->setInterface(FakeUDisks2::blockPath("odd1"), QStringLiteral("org.freedesktop.UDisks2.Filesystem"),
                        {{"MountPoints", QStringList{"/media/odd"}}});
    // A well-formed block on the same drive, to show that the malformed one does not spoil the
    // rest of the snapshot.
    fake_->addFilesystem("good1", {"/media/good", "/media/good2"}, "Odd", "Good", true);

    std::optional<UDisks2Snapshot> snapshot;
    QObject context;
    UDisks2Client::queryAsync(&context, 5000, [&](UDisks2Snapshot s) { snapshot = std::move(s); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return snapshot.has_value(); }, 10000));
    ASSERT_EQ(snapshot->blocks.size(), 2u);
    ASSERT_EQ(snapshot->drives.size(), 1u);
    const UDisks2Drive& odd = snapshot->drives.front();
    EXPECT_FALSE(odd.removable);
    EXPECT_FALSE(odd.ejectable);
    EXPECT_TRUE(odd.canPowerOff);
    const UDisks2Block* oddBlock = snapshot->blockAt(FakeUDisks2::blockPath("odd1").toStdString());
    ASSERT_TRUE(oddBlock);
    EXPECT_EQ(oddBlock->device, "");
    EXPECT_EQ(oddBlock->label, "");
    EXPECT_FALSE(oddBlock->hintSystem);
    EXPECT_EQ(oddBlock->drive, "");
    EXPECT_TRUE(oddBlock->hasFilesystem);
    EXPECT_TRUE(oddBlock->mountPoints.empty());
    // Looks up the second of the two mount points, so a search that compared only the first would
    // fail.
    const UDisks2Block* good = snapshot->blockForMountPoint("/media/good2");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->device, "/dev/good1");
    EXPECT_EQ(good->label, "Good");
    EXPECT_TRUE(good->hintSystem);
    // Compares addresses: the drive returned must be the element inside the snapshot's own list,
    // not an equal copy.
    EXPECT_EQ(snapshot->driveOf(*good), &odd);
}

TEST(UDisks2Snapshot, aReplyOfAnotherShapeGivesAnEmptySnapshot)
{
    // The call is never sent. It only serves to build replies locally, which is why this test
    // needs neither the bus nor the fixture. The three replies are a string, an error and one with
    // no arguments.
    QDBusMessage call = QDBusMessage::createMethodCall("a.b", "/", "a.b", "M");
    EXPECT_TRUE(UDisks2Snapshot::fromManagedObjects(call.createReply(QStringLiteral("text"))).isEmpty());
    EXPECT_TRUE(UDisks2Snapshot::fromManagedObjects(call.createErrorReply("a.b.Error", "no")).isEmpty());
    EXPECT_TRUE(UDisks2Snapshot::fromManagedObjects(call.createReply()).isEmpty());
}

} // namespace
