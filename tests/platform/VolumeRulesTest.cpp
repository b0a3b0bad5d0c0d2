// The mount table as the drive list reads it: one fixture line per kind of
// mount a desktop has, with whether it is listed, its name, kind, type name
// and icon; then the field decoding and the small readers the names use.

#include "platform/MountTable.h"
#include "platform/VolumeRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds fixture lines to the mount table parser and checks what the volume rules make of them.
// MountTable::parse turns a line into a MountEntry with decoded fields. VolumeRules::decide then
// says whether it is listed, given the home folder, while the kind, icon and name follow from the
// file system type and the mount point alone. For that reason the unlisted mounts in kMounts carry
// expected values for those as well. The later tests take the edge cases one function at a time:
// removable icons, odd home folders, malformed lines, escapes and labels.
struct MountCase {
    const char* name;
    const char* line;
    bool listed;
    // The path after decoding, so it differs from the text in line wherever that holds an escape.
    std::string mountPoint;
    const char* type;
    // The expected result of diskTypeForFileSystem. In the table hfsplus gives 0; nfs4, cifs and
    // fuse.sshfs give 1; vfat and exfat give 2; the rest give 3, including the FUSE helpers that
    // are not listed.
    int32_t kind;
    const char* icon;   // with removable false
    std::string lastComponent;
};

const char* const kHome = "/home/ann";

// Place and type both count. A tmpfs is listed below /media, /mnt, /run/media or the home folder
// but not in /run or /tmp, while nfs4 is listed at /srv/share. Some types stay out wherever they
// are: cgroup in /mnt, or the document portal inside the home folder. Some places rule out a real
// disk: ext4 on /boot or below /dev.
const MountCase kMounts[] = {
    {"root ext4", "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw", true, "/", "ext4", 3, "drive-harddisk", "/"},
    {"btrfs root subvolume", "30 1 0:27 /@ / rw - btrfs /dev/nvme0n1p2 rw,subvol=/@", true, "/", "btrfs", 3,
     "drive-harddisk", "/"},
    {"btrfs home subvolume of the same device", "31 30 0:27 /@home /home rw - btrfs /dev/nvme0n1p2 rw,subvol=/@home",
     true, "/home", "btrfs", 3, "drive-harddisk", "home"},
    {"labelled stick with a blank", "80 30 8:17 / /run/media/ann/MY\\040STICK rw,nosuid - vfat /dev/sdb1 rw", true,
     "/run/media/ann/MY STICK", "vfat", 2, "drive-harddisk", "MY STICK"},
    {"exfat card in /media", "81 30 8:33 / /media/ann/CARD rw - exfat /dev/sdc1 rw", true, "/media/ann/CARD", "exfat",
     2, "drive-harddisk", "CARD"},
    {"sshfs in the home folder", "90 31 0:50 / /home/ann/remote rw - fuse.sshfs ann@host:/srv rw,user_id=1000", true,
     "/home/ann/remote", "fuse.sshfs", 1, "folder-remote", "remote"},
    {"nfs share anywhere", "91 30 0:51 / /srv/share rw - nfs4 server:/export rw,vers=4.2", true, "/srv/share", "nfs4",
     1, "folder-remote", "share"},
    {"cifs share", "92 30 0:52 / /net/office rw - cifs //office/public rw", true, "/net/office", "cifs", 1,
     "folder-remote", "office"},
    {"mac disk", "93 30 8:49 / /media/ann/Mac rw - hfsplus /dev/sdd2 rw", true, "/media/ann/Mac", "hfsplus", 0,
     "drive-harddisk", "Mac"},
    {"dvd", "94 30 11:0 / /media/ann/DVD ro - iso9660 /dev/sr0 ro", true, "/media/ann/DVD", "iso9660", 3,
     "media-optical", "DVD"},
    {"zfs dataset", "95 30 0:60 / /tank/data rw - zfs tank/data rw", true, "/tank/data", "zfs", 3, "drive-harddisk",
     "data"},
    {"tmpfs in /media", "96 30 0:61 / /media/ram rw - tmpfs tmpfs rw", true, "/media/ram", "tmpfs", 3,
     "drive-harddisk", "ram"},
    {"tmpfs in /mnt", "97 30 0:62 / /mnt/scratch rw - tmpfs tmpfs rw", true, "/mnt/scratch", "tmpfs", 3,
     "drive-harddisk", "scratch"},
    {"tmpfs below the home folder", "98 31 0:63 / /home/ann/ram rw - tmpfs tmpfs rw", true, "/home/ann/ram", "tmpfs",
     3, "drive-harddisk", "ram"},
    {"tmpfs in /run/media", "99 30 0:64 / /run/media/ann/ram rw - tmpfs tmpfs rw", true, "/run/media/ann/ram",
     "tmpfs", 3, "drive-harddisk", "ram"},
    {"tmpfs in /run", "40 30 0:25 / /run/user/1000 rw - tmpfs tmpfs rw", false, "/run/user/1000", "tmpfs", 3,
     "drive-harddisk", "1000"},
    {"tmpfs in /tmp", "41 30 0:26 / /tmp rw - tmpfs tmpfs rw", false, "/tmp", "tmpfs", 3, "drive-harddisk", "tmp"},
    {"home folder prefix is not the home folder", "42 30 0:28 / /home/anna/ram rw - tmpfs tmpfs rw", false,
     "/home/anna/ram", "tmpfs", 3, "drive-harddisk", "ram"},
    {"/boot/efi", "50 30 259:1 / /boot/efi rw - vfat /dev/nvme0n1p1 rw", false, "/boot/efi", "vfat", 2,
     "drive-harddisk", "efi"},
    {"/boot", "51 30 259:3 / /boot rw - ext4 /dev/nvme0n1p3 rw", false, "/boot", "ext4", 3, "drive-harddisk", "boot"},
    {"container's /etc/hosts", "52 28 254:0 /docker/hosts /etc/hosts rw - ext4 /dev/vda rw", false, "/etc/hosts",
     "ext4", 3, "drive-harddisk", "hosts"},
    {"snap squashfs", "60 30 7:1 / /snap/core22/1380 ro - squashfs /dev/loop1 ro", false, "/snap/core22/1380",
     "squashfs", 3, "drive-harddisk", "1380"},
    {"container overlay", "61 30 0:70 / /var/lib/docker/overlay2/abc/merged rw - overlay overlay rw,lowerdir=/a",
     false, "/var/lib/docker/overlay2/abc/merged", "overlay", 3, "drive-harddisk", "merged"},
    {"gvfs", "62 31 0:71 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw,user_id=1000", false,
     "/run/user/1000/gvfs", "fuse.gvfsd-fuse", 3, "drive-harddisk", "gvfs"},
    {"document portal", "63 31 0:72 / /home/ann/.doc rw - fuse.portal portal rw,user_id=1000", false, "/home/ann/.doc",
     "fuse.portal", 3, "drive-harddisk", ".doc"},
    {"proc", "22 28 0:21 / /proc rw - proc proc rw", false, "/proc", "proc", 3, "drive-harddisk", "proc"},
    {"cgroup2", "42 32 0:39 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw", false, "/sys/fs/cgroup/unified",
     "cgroup2", 3, "drive-harddisk", "unified"},
    {"cgroup v1 in /mnt", "43 32 0:40 / /mnt/cg rw - cgroup cgroup rw,cpu", false, "/mnt/cg", "cgroup", 3,
     "drive-harddisk", "cg"},
    {"autofs trigger", "44 30 0:41 / /net rw - autofs systemd-1 rw", false, "/net", "autofs", 3, "drive-harddisk",
     "net"},
    {"device file system below /dev", "45 24 8:5 / /dev/hugepages rw - ext4 /dev/sda5 rw", false, "/dev/hugepages",
     "ext4", 3, "drive-harddisk", "hugepages"},
    {"optional fields before the separator",
     "70 30 8:2 / /data rw,relatime shared:1 master:2 propagate_from:3 - xfs /dev/sda2 rw", true, "/data", "xfs", 3,
     "drive-harddisk", "data"},
    {"tab, line feed and backslash escapes",
     "71 30 8:3 / /media/a\\011b\\012c\\134d rw - ext4 /dev/sda3 rw", true, "/media/a\tb\nc\\d", "ext4", 3,
     "drive-harddisk", "a\tb\nc\\d"},
    {"bytes that are not UTF-8", "72 30 8:4 / /media/caf\\351 rw - ext4 /dev/sda4 rw", true, "/media/caf\xe9", "ext4",
     3, "drive-harddisk", "caf\xe9"},
};

TEST(VolumeRules, eachFixtureMountIsListedOrNotAndGetsItsNameKindTypeAndIcon)
{
    for (const MountCase& c : kMounts) {
        SCOPED_TRACE(c.name);
        const std::vector<MountEntry> entries = MountTable::parse(c.line);
        // One entry even for mounts that are not listed: the parser keeps what is well formed, and
        // leaving mounts out is the task of decide().
        ASSERT_EQ(entries.size(), 1u);
        const MountEntry& entry = entries.front();
        EXPECT_EQ(entry.mountPoint, c.mountPoint);
        EXPECT_EQ(entry.fileSystemType, c.type);
        const VolumeRules::Decision decision = VolumeRules::decide(entry, kHome);
        EXPECT_EQ(decision.listed, c.listed) << decision.reason;
        // A reason is given for listed mounts too, not just for those left out.
        EXPECT_STRNE(decision.reason, "");
        EXPECT_EQ(VolumeRules::diskTypeForFileSystem(entry.fileSystemType), c.kind);
        EXPECT_STREQ(VolumeRules::iconNameFor(entry.fileSystemType, false), c.icon);
        EXPECT_EQ(VolumeRules::lastComponent(entry.mountPoint), c.lastComponent);
    }
}

TEST(VolumeRules, removableMediaShowTheRemovableIconExceptDiscs)
{
    // The flag replaces the hard disk icon whatever the file system; a disc type such as udf is
    // looked at first and keeps its own icon.
    EXPECT_STREQ(VolumeRules::iconNameFor("vfat", true), "drive-removable-media");
    EXPECT_STREQ(VolumeRules::iconNameFor("ext4", true), "drive-removable-media");
    EXPECT_STREQ(VolumeRules::iconNameFor("udf", true), "media-optical");
}

TEST(VolumeRules, theModelTypeNameGivesTheSameKindThroughTheModelsOwnMapping)
{
    struct Case {
        const char* type;
        const char* modelName;
    };
    // Related types share one name: hfsplus becomes hfs, exfat becomes msdos, and network types
    // become afpfs. Others pass through unchanged, except afpfs itself: passed through, it would
    // be taken for a network type, so it becomes "other".
    const Case cases[] = {{"hfs", "hfs"},          {"hfsplus", "hfs"},   {"nfs", "afpfs"},  {"fuse.sshfs", "afpfs"},
                          {"vfat", "msdos"},       {"exfat", "msdos"},   {"msdos", "msdos"}, {"ext4", "ext4"},
                          {"afpfs", "other"},      {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(VolumeRules::modelTypeNameForFileSystem(c.type), c.modelName) << c.type;
}

TEST(VolumeRules, theHomeFolderCountsOnlyWhenThereIsOne)
{
    // A copy, since the vector that parse() returns is gone at the end of this statement. The
    // tmpfs at /scratch/x is in none of the media places, so the home folder alone decides.
    const MountEntry tmp = MountTable::parse("1 2 0:9 / /scratch/x rw - tmpfs tmpfs rw").front();
    EXPECT_TRUE(VolumeRules::decide(tmp, "/scratch").listed);
    // A closing slash on the home folder must not matter; adding another one blindly would look
    // for "/scratch//" and miss the mount.
    EXPECT_TRUE(VolumeRules::decide(tmp, "/scratch/").listed);
    // An empty home folder is a prefix of every path and has to be treated as no home at all.
    EXPECT_FALSE(VolumeRules::decide(tmp, "").listed);
    // A home of "/" would take in every mount.
    EXPECT_FALSE(VolumeRules::decide(tmp, "/").listed);
}

TEST(MountTable, malformedLinesAreSkippedAndTheRestKept)
{
    // Seven lines give two entries. The last one shows two things that are allowed to be missing:
    // the super options, which come out empty, and the final line feed.
    const std::string text = "garbage\n"
                             "1 2 x:y / /a rw - ext4 /dev/a rw\n"                 // no device numbers
                             "1 2 8:1 / /b rw shared:1 ext4 /dev/b rw\n"          // no separator
                             "1 2 8:1 / relative rw - ext4 /dev/c rw\n"           // not a path
                             "1 2 8:1 / /ok rw - ext4 /dev/ok rw\n"
                             "\n"
                             "1 2 8:1 / /last rw - ext4 /dev/last";               // no super options, no newline
    const std::vector<MountEntry> entries = MountTable::parse(text);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mountPoint, "/ok");
    EXPECT_EQ(entries[0].major, 8u);
    EXPECT_EQ(entries[0].minor, 1u);
    EXPECT_EQ(entries[1].mountPoint, "/last");
    EXPECT_EQ(entries[1].superOptions, "");
}

TEST(MountTable, decodeFieldTurnsOctalEscapesIntoBytesAndLeavesOtherBackslashes)
{
    struct Case {
        const char* field;
        std::string decoded;
    };
    // An escape is a backslash and three octal digits that fit in a byte. \04 is too short, 8 is
    // not an octal digit, and \777 would be 511, above 255, so these stay as written. The NUL case
    // gives its length of 2, because a string built from the bare literal would end at the NUL.
    const Case cases[] = {
        {"a\\040b", "a b"},  {"\\134", "\\"},  {"x\\", "x\\"},       {"\\04", "\\04"},
        {"\\08a", "\\08a"},  {"\\777", "\\777"}, {"\\000z", std::string("\0z", 2)}, {"plain", "plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MountTable::decodeField(c.field), c.decoded) << c.field;
}

TEST(MountTable, superOptionFindsWholeNamesOnly)
{
    // xuser_id comes first on purpose: a plain text search for "user_id=" would find it and return
    // 5 instead of 1000.
    const MountEntry entry = MountTable::parse("1 2 0:5 / /m rw - fuse.sshfs h:/ rw,xuser_id=5,user_id=1000,group_id=1")
                                 .front();
    EXPECT_EQ(entry.superOption("user_id"), "1000");
    EXPECT_EQ(entry.superOption("group_id"), "1");
    // "user" is just the beginning of user_id, so it is not found, and the result is empty.
    EXPECT_FALSE(entry.superOption("user"));
}

TEST(VolumeRules, osReleaseNameAndUdevLabels)
{
    // PRETTY_NAME also contains "NAME=" and stands first, so the key has to match from the start
    // of its line.
    EXPECT_EQ(VolumeRules::osReleaseName("PRETTY_NAME=\"Debian GNU/Linux 12\"\nNAME=\"Debian GNU/Linux\"\n"),
              "Debian GNU/Linux");
    EXPECT_EQ(VolumeRules::osReleaseName("NAME=Fedora\n"), "Fedora");
    EXPECT_EQ(VolumeRules::osReleaseName("NAME='Arch Linux'"), "Arch Linux");
    // Inside double quotes the backslashes are removed and the quotes they protect are kept.
    EXPECT_EQ(VolumeRules::osReleaseName("NAME=\"say \\\"hi\\\"\""), "say \"hi\"");
    // Without a NAME line the result is empty, and the caller falls back to another name.
    EXPECT_EQ(VolumeRules::osReleaseName("ID=debian\n"), "");
    EXPECT_EQ(VolumeRules::decodeUdevLabel("My\\x20Stick"), "My Stick");
    // A label may hold a slash, which a file name cannot; udev therefore writes it as \x2f, and it
    // comes back as a slash in the displayed name.
    EXPECT_EQ(VolumeRules::decodeUdevLabel("a\\x2fb"), "a/b");
    // One hex digit is not a complete escape, so the text is kept as it stands.
    EXPECT_EQ(VolumeRules::decodeUdevLabel("odd\\x2"), "odd\\x2");
}

} // namespace
