// The trash on real files: the home trash beside the fixture, a trash at the
// top of a second file system (tmpfs, and ext4 on a loop device where the
// machine has one), a read-only mount, names no text field would show as
// they are, an entry swapped between the look and the move, and putting back.

#include "platform/Trash.h"

#include "tests/support/std/ScratchMount.h"
#include "tests/support/std/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using vantory::test::ScratchMount;
using vantory::test::TemporaryFolder;

// Runs Trash against real files in temporary folders and on mounted volumes. A test takes an
// identity with Trash::identify, hands it with the path to moveToTrash or deletePermanently, and
// may pass the returned entry on to putBack. The checks compare the returned status with what is
// then on disk, so a refusal also has to leave the entry where it was. The helpers parse the
// .trashinfo text themselves, so that a mistake in Trash's own encoding is not hidden by its own
// decoding.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Copies bytes through and turns each '%' with at least two characters after it into one byte, so
// "a%20b" gives "a b". A '%' too near the end is copied as it is. Two characters that are not
// hexadecimal make std::stoi throw, which fails the test.
std::string percentDecoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            // Skips the two digits; the loop's own step then passes the '%'.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The Path= of a .trashinfo, decoded.
std::string infoPath(const std::string& infoFile)
{
    const std::string text = readAll(infoFile);
    // The line feed in front ties the key to the start of a line. The search for the end starts
    // one past it, or it would find that same line feed again.
    const auto at = text.find("\nPath=");
    const auto end = text.find('\n', at + 1);
    // "\nPath=" is 6 characters long. In "[Trash Info]\nPath=/a\n" the match is at 12, the value
    // starts at 18 and the next line feed is at 20, which leaves 20 - 12 - 6 = 2 characters.
    return percentDecoded(text.substr(at + 6, end - at - 6));
}

// "[Trash Info]", an absolute Path and a DeletionDate "YYYY-MM-DDThh:mm:ss", one line each.
bool isTrashInfo(const std::string& text)
{
    // The slash makes this check fit the home trash only; an info file at the top of a volume
    // holds a relative path.
    const std::string head = "[Trash Info]\nPath=/";
    const auto date = text.find("\nDeletionDate=");
    if (text.compare(0, head.size(), head) != 0 || date == std::string::npos)
        return false;
    // "\nDeletionDate=" is 14 characters. The value runs to the end of the text, so the length
    // check below also rejects anything after the date line.
    const std::string value = text.substr(date + 14);
    const std::string shape = "dddd-dd-ddTdd:dd:dd\n";
    if (value.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // A 'd' in the shape stands for one digit and every other character for itself. Ranges are
        // not checked, so month 99 would pass. The cast is needed because isdigit is undefined for
        // negative char values.
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(value[i])) : value[i] != shape[i])
            return false;
    }
    return true;
}

// Uses lstat, so a symbolic link counts as existing even when its target does not. Any lstat
// failure reads as absent.
bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Places the home trash inside the fixture, on the same file system as the entries the tests
// create there, so that a plain rename can reach it.
Trash trashBeside(const TemporaryFolder& folder)
{
    return Trash({folder.file("data/Trash"), ::getuid()});
}

TEST(Trash, HomeTrashTakesAnEntryOfItsFileSystemAndPutsItBack)
{
    TemporaryFolder folder;
    folder.writeFile("docs/report.pdf", 3000);
    const Trash trash = trashBeside(folder);
    const std::string path = folder.file("docs/report.pdf");
    // The identity has to be taken before the move: it is what moveToTrash compares with the entry
    // it finds, and what the inode checks below refer to.
    const auto seen = Trash::identify(path);
    ASSERT_TRUE(seen);

    const auto moved = trash.moveToTrash(path, *seen);
    ASSERT_EQ(moved.status, Trash::Status::Done) << moved.reason;
    EXPECT_FALSE(exists(path));
    EXPECT_EQ(moved.entry.trashFolder, folder.file("data/Trash"));
    const auto inTrash = Trash::identify(moved.entry.filesPath());
    ASSERT_TRUE(inTrash);
    // A rename within one file system keeps the inode number, while a copy made beside the
    // original would have another one.
    EXPECT_EQ(inTrash->inode, seen->inode) << "moved by a rename, not copied";
    const std::string info = readAll(moved.entry.infoPath());
    EXPECT_TRUE(isTrashInfo(info)) << info;
    // The info file is expected to name the folder with its symbolic links resolved, so the plain
    // fixture path could differ. Only the parent is resolved, as the file itself has already left.
    // realpath allocates the buffer, hence the free.
    char* real = ::realpath(folder.file("docs").c_str(), nullptr);
    EXPECT_EQ(infoPath(moved.entry.infoPath()), std::string(real) + "/report.pdf");
    std::free(real);
    struct stat st {};
    ASSERT_EQ(::lstat(folder.file("data/Trash").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: the owner alone may look into
    // the trash.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const auto back = trash.putBack(moved.entry);
    ASSERT_EQ(back.status, Trash::Status::Done) << back.reason;
    // The same inode again shows that putting back is a rename too.
    EXPECT_EQ(Trash::identify(path)->inode, seen->inode);
    EXPECT_FALSE(exists(moved.entry.filesPath()));
    EXPECT_FALSE(exists(moved.entry.infoPath()));
}

// The label goes into failure messages in place of the name, whose bytes may not print.
struct OddName {
    const char* label;
    std::string name;
};

TEST(Trash, NamesAreBytesInTheTrashAndInTheInfoPath)
{
    // The last two names are exactly 255 bytes, the usual limit for one name: 251 + 4 in the
    // first. In the second, two-byte characters are added up to 254 and a final "x" makes 255, so
    // a shortened form may have to be cut between the bytes of a character.
    const std::vector<OddName> names = {
        {"markup", "<b>bold<br> & <i>more&amp;"},
        {"line feed", "first\nsecond"},
        {"invalid UTF-8", "caf\xe9-\xff\xfe"},
        {"percent and spaces", "100% sure [x] #1?.txt"},
        {"255 bytes", std::string(251, 'n') + ".bin"},
        {"255 bytes of UTF-8", [] {
             std::string s;
             while (s.size() + 2 <= 255)
                 s += "\xc3\xa9";
             return s + "x";
         }()},
    };
    for (const auto& odd : names) {
        SCOPED_TRACE(odd.label);
        // A fresh folder for each name keeps one case from leaving entries in the trash of the
        // next.
        TemporaryFolder folder;
        folder.writeFile(odd.name, 10);
        const Trash trash = trashBeside(folder);
        const std::string path = folder.file(odd.name);
        const auto moved = trash.moveToTrash(path, *Trash::identify(path));
        ASSERT_EQ(moved.status, Trash::Status::Done) << moved.reason;
        EXPECT_FALSE(exists(path));
        EXPECT_TRUE(exists(moved.entry.filesPath()));
        // ".trashinfo" adds 10 bytes, so the name in the trash may have at most 245 for its info
        // file to stay within 255. The 255-byte names must therefore be shortened there.
        EXPECT_LE(moved.entry.nameInTrash.size() + 10, 255u);
        const std::string decoded = infoPath(moved.entry.infoPath());
        // The full original name has to come back from Path even where the name in the trash was
        // shortened. A raw line feed would end the value early, and "first\nsecond" would then
        // read as "first". A file name cannot hold a slash, so the last one marks its start.
        EXPECT_EQ(decoded.substr(decoded.rfind('/') + 1), odd.name);
        // "[Trash Info]" is 12 characters, so the first line feed belongs at index 12.
        EXPECT_EQ(readAll(moved.entry.infoPath()).find('\n', 0), 12u) << "one line per key, no raw line feed";
        ASSERT_EQ(trash.putBack(moved.entry).status, Trash::Status::Done);
        EXPECT_TRUE(exists(path));
    }
}

TEST(Trash, TheSameNameTrashedTwiceKeepsBoth)
{
    TemporaryFolder folder;
    const Trash trash = trashBeside(folder);
    std::vector<Trash::TrashedEntry> entries;
    for (int i = 0; i < 3; ++i) {
        // The sizes 10, 11 and 12 tell the three files apart later, when they all carry the same
        // name.
        folder.writeFile("a/notes.txt", 10 + i);
        const auto moved = trash.moveToTrash(folder.file("a/notes.txt"), *Trash::identify(folder.file("a/notes.txt")));
        ASSERT_EQ(moved.status, Trash::Status::Done) << moved.reason;
        entries.push_back(moved.entry);
    }
    EXPECT_EQ(entries[0].nameInTrash, "notes.txt");
    EXPECT_EQ(entries[1].nameInTrash, "notes.txt.2");
    EXPECT_EQ(entries[2].nameInTrash, "notes.txt.3");
    // Put back the middle one; the others stay in the trash.
    ASSERT_EQ(trash.putBack(entries[1]).status, Trash::Status::Done);
    // 11 bytes is the size given in the second round, so the entry's own file came back and not a
    // neighbour's.
    EXPECT_EQ(Trash::identify(folder.file("a/notes.txt"))->size, 11);
    // Its place is taken now: the last one cannot go back.
    EXPECT_EQ(trash.putBack(entries[2]).status, Trash::Status::PlaceTaken);
    // A refused put back must leave both halves, file and info, or the entry could not be restored
    // later.
    EXPECT_TRUE(exists(entries[2].filesPath()));
    EXPECT_TRUE(exists(entries[2].infoPath()));
}

TEST(Trash, AnEntryReplacedSinceItWasSeenIsNotMoved)
{
    TemporaryFolder folder;
    folder.writeFile("big.iso", 5000);
    // Equal sizes mean that a comparison by size alone would miss the swap.
    folder.writeFile("other", 5000);
    const Trash trash = trashBeside(folder);
    const std::string path = folder.file("big.iso");
    // Taken before the rename below, so it describes the file that is about to lose its name.
    const auto seen = Trash::identify(path);
    // Another file of the same size takes the name.
    ASSERT_EQ(::rename(folder.file("other").c_str(), path.c_str()), 0);
    const auto refused = trash.moveToTrash(path, *seen);
    EXPECT_EQ(refused.status, Trash::Status::Changed);
    EXPECT_TRUE(exists(path));
    // The refusal may leave neither the file nor an info file without one in the trash.
    EXPECT_FALSE(exists(folder.file("data/Trash/files/big.iso")));
    EXPECT_FALSE(exists(folder.file("data/Trash/info/big.iso.trashinfo")));

    // Same inode, other size; and a file that became a folder.
    auto sized = *Trash::identify(path);
    // The identity is otherwise that of the file now at the path, so the size alone has to be
    // enough for a refusal.
    sized.size += 1;
    EXPECT_EQ(trash.moveToTrash(path, sized).status, Trash::Status::Changed);
    ::unlink(path.c_str());
    // Nothing is at the path any more, which is reported as Gone and not as Changed. Moving and
    // deleting agree on this.
    EXPECT_EQ(trash.moveToTrash(path, *seen).status, Trash::Status::Gone);
    EXPECT_EQ(trash.deletePermanently(path, *seen).status, Trash::Status::Gone);
}

TEST(Trash, ASymbolicLinkIsMovedAsTheLinkNeverItsTarget)
{
    TemporaryFolder folder;
    folder.writeFile("target/keep.bin", 100);
    folder.makeLink("link", folder.file("target"));
    const Trash trash = trashBeside(folder);
    const auto seen = Trash::identify(folder.file("link"));
    // The type holds only the file type bits of the mode, and identify looks at the link itself;
    // following it would give a folder here.
    ASSERT_EQ(seen->type, static_cast<uint32_t>(S_IFLNK));
    const auto moved = trash.moveToTrash(folder.file("link"), *seen);
    ASSERT_EQ(moved.status, Trash::Status::Done) << moved.reason;
    EXPECT_TRUE(exists(folder.file("target/keep.bin")));
    // What lies in the trash is still a link, so neither a copy of the target nor the target
    // itself was moved.
    EXPECT_EQ(Trash::identify(moved.entry.filesPath())->type, static_cast<uint32_t>(S_IFLNK));

    // Deleting a link for good leaves the target too.
    folder.makeLink("link2", folder.file("target"));
    ASSERT_EQ(trash.deletePermanently(folder.file("link2"), *Trash::identify(folder.file("link2"))).status,
              Trash::Status::Done);
    EXPECT_TRUE(exists(folder.file("target/keep.bin")));
}

TEST(Trash, AFolderThatHoldsTheTrashIsRefused)
{
    TemporaryFolder folder;
    // Creates the trash in advance, so that "data" really contains it when the move is tried.
    folder.writeFile("data/Trash/files/x", 1);
    const Trash trash = trashBeside(folder);
    const auto refused = trash.moveToTrash(folder.file("data"), *Trash::identify(folder.file("data")));
    // Moving "data" into data/Trash/files would place a folder inside itself, which rename cannot
    // do. The answer is NoTrash, as for an entry with no usable trash.
    EXPECT_EQ(refused.status, Trash::Status::NoTrash);
    EXPECT_TRUE(exists(folder.file("data/Trash/files/x")));
}

TEST(Trash, PuttingBackAfterTheTrashWasEmptiedIsRefused)
{
    TemporaryFolder folder;
    folder.writeFile("f", 10);
    const Trash trash = trashBeside(folder);
    const auto moved = trash.moveToTrash(folder.file("f"), *Trash::identify(folder.file("f")));
    ASSERT_EQ(moved.status, Trash::Status::Done);
    ASSERT_EQ(std::system(("rm -rf '" + folder.file("data/Trash/files") + "'/* '" +
                           folder.file("data/Trash/info") + "'/*").c_str()),
              0);
    EXPECT_EQ(trash.putBack(moved.entry).status, Trash::Status::NotInTrash);
    EXPECT_FALSE(exists(folder.file("f")));
    // Another file of the name in the trash is not taken for it.
    folder.writeFile("data/Trash/files/f", 10);
    // The newcomer has the name and the 10 bytes of the trashed file, but neither makes it that
    // entry, and its info file is gone.
    EXPECT_EQ(trash.putBack(moved.entry).status, Trash::Status::NotInTrash);
    EXPECT_FALSE(exists(folder.file("f")));
}

// --- a second file system -------------------------------------------------

class VolumeTrash : public ::testing::TestWithParam<ScratchMount::Kind> {};

TEST_P(VolumeTrash, AnEntryGoesToTheTrashAtTheTopOfItsOwnFileSystem)
{
    ScratchMount volume(GetParam());
    if (!volume.mounted())
        GTEST_SKIP() << volume.whyNot();
    // The home trash lies outside the volume, so using it for this entry would mean copying across
    // file systems.
    TemporaryFolder home;
    const Trash trash = trashBeside(home);
    const std::string uid = std::to_string(::getuid());
    ASSERT_EQ(std::system(("mkdir -p '" + volume.path() + "/photos/2026' && head -c 20000 /dev/zero > '" +
                           volume.path() + "/photos/2026/img.raw'").c_str()),
              0);
    const std::string path = volume.path() + "/photos/2026";
    const auto seen = Trash::identify(path);

    const auto moved = trash.moveToTrash(path, *seen);
    ASSERT_EQ(moved.status, Trash::Status::Done) << moved.reason;
    EXPECT_EQ(moved.entry.trashFolder, volume.path() + "/.Trash-" + uid);
    EXPECT_EQ(Trash::identify(moved.entry.filesPath())->inode, seen->inode);
    EXPECT_EQ(Trash::identify(moved.entry.filesPath())->device, seen->device) << "nothing crossed file systems";
    // A relative path stays right when the volume is mounted somewhere else later.
    EXPECT_EQ(infoPath(moved.entry.infoPath()), "photos/2026") << "relative to the top";
    EXPECT_FALSE(exists(home.file("data/Trash/files/2026")));
    struct stat st {};
    ASSERT_EQ(::lstat((volume.path() + "/.Trash-" + uid).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(trash.putBack(moved.entry).status, Trash::Status::Done);
    EXPECT_TRUE(exists(path + "/img.raw"));

    // A shared .Trash with the sticky bit: the user's folder in it.
    ASSERT_EQ(::mkdir((volume.path() + "/.Trash").c_str(), 01777), 0);
    // mkdir applies the umask to the mode, so the exact bits, the sticky one included, need a
    // chmod.
    ASSERT_EQ(::chmod((volume.path() + "/.Trash").c_str(), 01777), 0);
    // The identity from the start still holds: the folder went out and came back by renames and
    // kept its inode.
    const auto shared = trash.moveToTrash(path, *seen);
    ASSERT_EQ(shared.status, Trash::Status::Done) << shared.reason;
    EXPECT_EQ(shared.entry.trashFolder, volume.path() + "/.Trash/" + uid);
    ASSERT_EQ(trash.putBack(shared.entry).status, Trash::Status::Done);

    // Without the sticky bit it is passed over for .Trash-$uid.
    ASSERT_EQ(::chmod((volume.path() + "/.Trash").c_str(), 0777), 0);
    const auto unsticky = trash.moveToTrash(path, *seen);
    ASSERT_EQ(unsticky.status, Trash::Status::Done) << unsticky.reason;
    EXPECT_EQ(unsticky.entry.trashFolder, volume.path() + "/.Trash-" + uid);
    ASSERT_EQ(trash.putBack(unsticky.entry).status, Trash::Status::Done);
}

TEST_P(VolumeTrash, ATrashFolderThatIsALinkOrNotOursIsNeverUsed)
{
    ScratchMount volume(GetParam());
    if (!volume.mounted())
        GTEST_SKIP() << volume.whyNot();
    TemporaryFolder home;
    const Trash trash = trashBeside(home);
    const std::string uid = std::to_string(::getuid());
    const std::string top = volume.path();
    ASSERT_EQ(::mkdir((top + "/elsewhere").c_str(), 01777), 0);
    // The target is itself sticky and open to everyone, so a refusal can only come from the link
    // that leads to it.
    ASSERT_EQ(::chmod((top + "/elsewhere").c_str(), 01777), 0);
    ASSERT_EQ(::symlink((top + "/elsewhere").c_str(), (top + "/.Trash").c_str()), 0);
    ASSERT_EQ(::symlink((top + "/elsewhere").c_str(), (top + "/.Trash-" + uid).c_str()), 0);
    ASSERT_EQ(std::system(("head -c 10 /dev/zero > '" + top + "/f'").c_str()), 0);

    const auto refused = trash.moveToTrash(top + "/f", *Trash::identify(top + "/f"));
    EXPECT_EQ(refused.status, Trash::Status::NoTrash);
    EXPECT_TRUE(exists(top + "/f"));
    // Nothing may be created through the link, even though the target could be written.
    EXPECT_FALSE(exists(top + "/elsewhere/files"));

    // A real .Trash-$uid of another user is not ours either.
    ::unlink((top + "/.Trash-" + uid).c_str());
    // .Trash is still a link, so this folder is the only candidate left.
    ASSERT_EQ(::mkdir((top + "/.Trash-" + uid).c_str(), 0700), 0);
    // Only root may give a folder to another user. For anyone else the folder stays their own and
    // the check would not apply.
    if (::getuid() == 0) {
        ASSERT_EQ(::chown((top + "/.Trash-" + uid).c_str(), 4321, 4321), 0);
        EXPECT_EQ(trash.moveToTrash(top + "/f", *Trash::identify(top + "/f")).status, Trash::Status::NoTrash);
        EXPECT_TRUE(exists(top + "/f"));
    }
}

TEST_P(VolumeTrash, WithoutAUsableTrashOnlyAPermanentDeletionRemovesIt)
{
    ScratchMount volume(GetParam());
    if (!volume.mounted())
        GTEST_SKIP() << volume.whyNot();
    TemporaryFolder home;
    const Trash trash = trashBeside(home);
    const std::string top = volume.path();
    // .Trash-$uid is a file: no trash can be made here.
    ASSERT_EQ(std::system(("touch '" + top + "/.Trash-" + std::to_string(::getuid()) + "' && mkdir -p '" + top +
                           "/tree/a/b' && touch '" + top + "/tree/a/b/c' '" + top + "/tree/top' && ln -s /etc '" +
                           top + "/tree/a/etc-link'").c_str()),
              0);
    const auto seen = Trash::identify(top + "/tree");
    // The refusal must leave the tree whole; the same identity is used for the deletion that
    // follows.
    EXPECT_EQ(trash.moveToTrash(top + "/tree", *seen).status, Trash::Status::NoTrash);
    EXPECT_TRUE(exists(top + "/tree/a/b/c"));

    // The tree has nested folders and a link to /etc. The deletion has to descend into the first
    // but remove the second as a mere link.
    const auto deleted = trash.deletePermanently(top + "/tree", *seen);
    ASSERT_EQ(deleted.status, Trash::Status::Done) << deleted.reason;
    EXPECT_FALSE(exists(top + "/tree"));
    // Either file will do, since a system may lack one of them.
    EXPECT_TRUE(exists("/etc/hostname") || exists("/etc/passwd")) << "the link's target is untouched";
}

// Runs each VolumeTrash test once per kind of file system. The last argument supplies the suffix
// of the test name, which must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(FileSystems, VolumeTrash, ::testing::Values(ScratchMount::Kind::Tmpfs, ScratchMount::Kind::Ext4),
                         [](const auto& info) { return info.param == ScratchMount::Kind::Tmpfs ? "tmpfs" : "ext4"; });

TEST(Trash, OnAReadOnlyMountNeitherTheTrashNorADeletionTouchesIt)
{
    // The file is written in the callback because the finished mount refuses writes, from root as
    // well.
    ScratchMount volume(ScratchMount::Kind::Tmpfs, true, [](const std::string& top) {
        std::ofstream(top + "/kept.bin") << "data";
    });
    if (!volume.mounted())
        GTEST_SKIP() << volume.whyNot();
    TemporaryFolder home;
    const Trash trash = trashBeside(home);
    const std::string path = volume.path() + "/kept.bin";
    const auto seen = Trash::identify(path);
    const auto refused = trash.moveToTrash(path, *seen);
    EXPECT_EQ(refused.status, Trash::Status::NoTrash);
    // The reason has to carry the system's own error text, so that the user learns why there is no
    // trash here.
    EXPECT_NE(refused.reason.find("Read-only"), std::string::npos) << refused.reason;
    const auto failed = trash.deletePermanently(path, *seen);
    // A deletion that was tried and did not work is Failed, in contrast to the NoTrash of the
    // move.
    EXPECT_EQ(failed.status, Trash::Status::Failed);
    EXPECT_NE(failed.reason.find("Read-only"), std::string::npos) << failed.reason;
    EXPECT_TRUE(exists(path));
}

TEST(Trash, APermanentDeletionNeverEntersAFileSystemMountedInside)
{
    TemporaryFolder folder;
    folder.writeFile("tree/before", 10);
    folder.makeFolder("tree/mnt");
    const std::string inner = folder.file("tree/mnt");
    // The user check comes first, so mount is not even called without root.
    if (::geteuid() != 0 || ::mount("vantory-inner", inner.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    // Written after the mount, so the file lies on the inner file system and not in the folder
    // beneath it.
    std::ofstream(inner + "/precious") << "x";
    const Trash trash = trashBeside(folder);
    const auto outcome = trash.deletePermanently(folder.file("tree"), *Trash::identify(folder.file("tree")));
    EXPECT_EQ(outcome.status, Trash::Status::Failed);
    EXPECT_NE(outcome.reason.find("another mounted file system"), std::string::npos) << outcome.reason;
    // This has to be checked before the unmount below, after which the path would show the
    // covered, empty folder.
    EXPECT_TRUE(exists(inner + "/precious"));
    ::umount2(inner.c_str(), MNT_DETACH);
}

TEST(Trash, AFolderOfAHundredThousandFilesMovesInOneRename)
{
    TemporaryFolder folder;
    folder.makeFolder("many");
    for (int i = 0; i < 100000; ++i) {
        // The files stay empty; each descriptor is closed at once, as 100000 open ones would
        // exceed the usual limit.
        const int fd = ::open(folder.file("many/f" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const Trash trash = trashBeside(folder);
    const auto seen = Trash::identify(folder.file("many"));
    const auto moved = trash.moveToTrash(folder.file("many"), *seen);
    ASSERT_EQ(moved.status, Trash::Status::Done) << moved.reason;
    // The folder keeps its inode, so it was renamed as a whole and its files were not moved one by
    // one.
    EXPECT_EQ(Trash::identify(moved.entry.filesPath())->inode, seen->inode);
    // The loop ends at 99999, so this is the last file created.
    EXPECT_TRUE(exists(moved.entry.filesPath() + "/f99999"));
}

} // namespace
