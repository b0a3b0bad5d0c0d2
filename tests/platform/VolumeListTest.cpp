// The listed volumes from a fixture mount table and a disk-service snapshot:
// names (label, udev label, the system's name, the last component), flags,
// sizes, and what is left out.

#include "platform/VolumeList.h"
#include "platform/VolumeSizeReader.h"

#include "tests/support/std/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using vantory::test::TemporaryFolder;

// Describes a mounted block the way the disk service would. An empty drive name stays empty and
// means no drive. Otherwise the name becomes the full object path, which has to equal the one
// drive() builds, as that string is the link between the two.
UDisks2Block block(const std::string& name, const std::string& mountPoint, const std::string& drive,
                   const std::string& label = {}, bool hintSystem = false)
{
    UDisks2Block b;
    b.objectPath = "/org/freedesktop/UDisks2/block_devices/" + name;
    b.device = "/dev/" + name;
    b.label = label;
    b.hintSystem = hintSystem;
    b.drive = drive.empty() ? std::string() : "/org/freedesktop/UDisks2/drives/" + drive;
    b.hasFilesystem = true;
    b.mountPoints = {mountPoint};
    return b;
}

// Uses the same path prefix as block(), so "Stick" given to both yields the same object path.
UDisks2Drive drive(const std::string& name, bool removable)
{
    UDisks2Drive d;
    d.objectPath = "/org/freedesktop/UDisks2/drives/" + name;
    d.removable = removable;
    return d;
}

class VolumeListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fixture mount points do not exist here: sizes come from a table,
        // and "/gone" is a mount that went before its statvfs.
        options_.sizeQuery = [](const std::string& point) {
            if (point == "/gone")
                return VolumeSize{VolumeSize::State::Gone};
            // Unlike a mount that is gone, an unreadable one stays in the list and is only marked
            // as not readable.
            if (point == "/media/ann/Broken")
                return VolumeSize{VolumeSize::State::Unreadable};
            // Total first, then free: the STICK checks expect 1000 and 400.
            return VolumeSize{VolumeSize::State::Read, 1000, 400};
        };
        // The root takes its name from NAME, without the quotes.
        folder_.writeText("os-release", "ID=debian\nNAME=\"Debian GNU/Linux\"\n");
        // Left empty, so the labels of the machine running the tests cannot turn up in the names.
        folder_.makeFolder("by-label");
        options_.home = "/home/ann";
        options_.osReleasePath = folder_.file("os-release");
        options_.byLabelFolder = folder_.file("by-label");
        // Matches user_id=1000 on /home/ann/remote in the table, while /home/ann/other has 1001
        // and so belongs to another user.
        options_.uid = 1000;
        options_.askUDisks2 = false;
    }

    // Returns a pointer into the given vector, valid only while that vector is alive and
    // unchanged, or null when the mount point is not listed.
    const VolumeInfo* find(const std::vector<VolumeInfo>& volumes, const std::string& point)
    {
        for (const VolumeInfo& v : volumes)
            if (v.mountPoint == point)
                return &v;
        return nullptr;
    }

    TemporaryFolder folder_;
    VolumeList::Options options_;
};

// Twelve mounts, of which ten are listed: /gone vanishes when its size is read, and /proc is not a
// volume to show. The results keep the order of these lines, which the tests rely on when they
// index into them.
const char* const kTable =
    "28 1 254:0 / / rw - ext4 /dev/root rw\n"
    "80 28 8:17 / /run/media/ann/STICK rw - vfat /dev/sdb1 rw\n"
    "81 28 8:2 / /mnt/data rw - ext4 /dev/sda2 rw\n"
    "82 28 8:3 / /media/ann/Internal rw - ext4 /dev/sda3 rw\n"
    "83 28 0:50 / /home/ann/remote rw - fuse.sshfs ann@h:/ rw,user_id=1000,group_id=1000\n"
    "84 28 0:51 / /home/ann/other rw - fuse.sshfs bob@h:/ rw,user_id=1001,group_id=1001\n"
    "85 28 0:52 / /srv/nfs rw - nfs4 server:/x rw\n"
    "86 28 8:4 / /gone rw - ext4 /dev/sda4 rw\n"
    "87 28 8:5 / /media/ann/Broken rw - ext4 /dev/sda5 rw\n"
    "88 28 8:6 / /media/ann/Twin rw - ext4 /dev/sda6 rw\n"
    "89 28 8:7 / /media/ann/Twin2 rw - ext4 /dev/sda7 rw\n"
    "22 28 0:21 / /proc rw - proc proc rw\n";

TEST_F(VolumeListTest, flagsComeFromTheDiskServiceOrFromTheUsersOwnFuseMounts)
{
    // There is deliberately no block for sda5, so Broken gets no flags from the service. The root
    // has no label, which lets the system's name come through. Twin and Twin2 share a label
    // containing a slash, which must be kept whole and not made unique.
    UDisks2Snapshot udisks;
    udisks.blocks = {block("root", "/", "Internal", "", true),
                     block("sdb1", "/run/media/ann/STICK", "Stick", "MY STICK"),
                     block("sda2", "/mnt/data", "Internal", "", true),
                     block("sda3", "/media/ann/Internal", "Internal", "", true),
                     block("sda6", "/media/ann/Twin", "Internal", "Same/Name"),
                     block("sda7", "/media/ann/Twin2", "Internal", "Same/Name")};
    udisks.drives = {drive("Internal", false), drive("Stick", true)};
    const std::vector<VolumeInfo> volumes = VolumeList::build(MountTable::parse(kTable), udisks, options_);

    struct Expect {
        const char* mountPoint;
        const char* name;
        bool removable;
        bool unmountable;
    };
    // In table order. A system hint alone makes a volume not unmountable, as with /mnt/data, but a
    // place under /media outweighs it, as with Internal.
    const Expect expected[] = {
        {"/", "Debian GNU/Linux", false, false},                   // never "/"
        {"/run/media/ann/STICK", "MY STICK", true, true},
        {"/mnt/data", "data", false, false},                        // a system device outside the media places
        {"/media/ann/Internal", "Internal", false, true},           // a system device, but in /media
        {"/home/ann/remote", "remote", false, true},                // the user's own FUSE mount
        {"/home/ann/other", "other", false, false},                 // someone else's
        {"/srv/nfs", "nfs", false, false},                          // not the service's
        {"/media/ann/Broken", "Broken", false, false},
        {"/media/ann/Twin", "Same/Name", false, true},              // a label with "/", and twice
        {"/media/ann/Twin2", "Same/Name", false, true},
    };
    // Fatal, because the loop below uses the same index for both lists and would run past the end
    // of expected if there were more volumes.
    ASSERT_EQ(volumes.size(), std::size(expected)) << "the gone mount and /proc are left out";
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        SCOPED_TRACE(expected[i].mountPoint);
        EXPECT_EQ(volumes[i].mountPoint, expected[i].mountPoint);
        EXPECT_EQ(volumes[i].name, expected[i].name);
        EXPECT_EQ(volumes[i].removable, expected[i].removable);
        EXPECT_EQ(volumes[i].unmountable, expected[i].unmountable);
    }
    const VolumeInfo* broken = find(volumes, "/media/ann/Broken");
    ASSERT_TRUE(broken);
    EXPECT_FALSE(broken->readable);
    const VolumeInfo* stick = find(volumes, "/run/media/ann/STICK");
    ASSERT_TRUE(stick);
    EXPECT_TRUE(stick->readable);
    EXPECT_EQ(stick->total, 1000u);
    EXPECT_EQ(stick->free, 400u);
    EXPECT_EQ(stick->fileSystemType, "vfat");
}

TEST_F(VolumeListTest, withoutTheDiskServiceEveryFlagIsFalseButUserFuseMountsAndNamesStillWork)
{
    // An empty snapshot is what the list has to work with when no disk service answers.
    const std::vector<VolumeInfo> volumes = VolumeList::build(MountTable::parse(kTable), UDisks2Snapshot(), options_);
    ASSERT_EQ(volumes.size(), 10u);
    for (const VolumeInfo& v : volumes) {
        EXPECT_FALSE(v.removable) << v.mountPoint;
        // Just one mount may be true here. Its right to be unmounted comes from the user_id in the
        // mount table, which needs no service.
        EXPECT_EQ(v.unmountable, v.mountPoint == "/home/ann/remote") << v.mountPoint;
    }
    EXPECT_EQ(volumes[0].name, "Debian GNU/Linux");
    // The label "MY STICK" was known only to the service, so the name falls back to the last
    // component of the mount point.
    EXPECT_EQ(volumes[1].name, "STICK");
}

TEST_F(VolumeListTest, udevLabelsNameBlockDevicesWhenTheServiceHasNoLabel)
{
    // The link's target must exist for its name to be matched; this
    // machine's own device nodes serve.
    const char* device = ::access("/dev/null", F_OK) == 0 ? "/dev/null" : nullptr;
    ASSERT_TRUE(device);
    // udev writes a blank in a label as \x20 in the link's name, so this link must come out as "My
    // Disk". The link is tied to the volume by its target, which is the same device as the mount's
    // source in the table below.
    folder_.makeLink("by-label/My\\x20Disk", device);
    // Takes away the system's name too, leaving the root with its last resort, the mount point
    // itself.
    options_.osReleasePath = folder_.file("no-such-file");
    const std::string table = std::string("28 1 254:0 / / rw - ext4 /dev/root rw\n"
                                          "90 28 1:3 / /media/x rw - ext4 ") + device + " rw\n";
    const std::vector<VolumeInfo> volumes = VolumeList::build(MountTable::parse(table), UDisks2Snapshot(), options_);
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0].name, "/") << "no label and no os-release: \"/\"";
    EXPECT_EQ(volumes[1].name, "My Disk");
}

// Reads the real mount table, so it asserts only what holds on any ordinary machine: there is a
// readable root with a size above zero.
TEST(VolumeListScan, readsThisMachinesOwnTableWithoutTheDiskService)
{
    VolumeList::Options options = VolumeList::defaultOptions();
    options.askUDisks2 = false;
    const std::vector<VolumeInfo> volumes = VolumeList::scan(options);
    ASSERT_FALSE(volumes.empty());
    bool root = false;
    for (const VolumeInfo& v : volumes)
        root = root || (v.mountPoint == "/" && v.readable && v.total > 0);
    EXPECT_TRUE(root);
    // A table that cannot be opened gives an empty list, not an error the caller must handle.
    options.mountInfoPath = "/no/such/table";
    EXPECT_TRUE(VolumeList::scan(options).empty());
}

} // namespace
