// Bookmarks: made only for existing file URLs, resolved with the stale flag,
// refused when corrupt or foreign, kept in the user defaults, and the
// balanced access counts.

#include "platform/Bookmark.h"
#include "platform/UserDefaults.h"
#include "scan/VNTArchiveChecksum.h"

#include "tests/support/std/TemporaryFolder.h"

#include <QFile>
#include <QString>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using vantory::test::TemporaryFolder;

// Decoding the bytes as a file name lets non-ASCII paths such as the one with ü survive, and
// fromLocalFile supplies the file scheme that bookmarking requires.
QUrl fileUrl(const std::string& path)
{
    return QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path)));
}

// Rewrites the trailing checksum so that only the deliberate change differs.
QByteArray withChecksumRedone(QByteArray data)
{
    // The last four bytes hold the checksum of everything before them, lowest byte first:
    // 0x11223344 is appended as 44 33 22 11. The data must be at least four bytes long.
    data.chop(4);
    const uint32_t crc = VNTArchiveChecksum::of(data.constData(), static_cast<std::size_t>(data.size()));
    for (int i = 0; i < 4; ++i)
        data.append(static_cast<char>((crc >> (8 * i)) & 0xff));
    return data;
}

TEST(BookmarkTest, ResolvesFoldersAndFilesToTheirOwnUrl)
{
    TemporaryFolder folder;
    folder.makeFolder("Fotos ü 2024");
    folder.writeFile("Fotos ü 2024/a.jpg", 10);

    for (const std::string relative : {"Fotos ü 2024", "Fotos ü 2024/a.jpg"}) {
        SCOPED_TRACE(relative);
        const QUrl url = fileUrl(folder.file(relative));
        const QByteArray data = Bookmark::bookmarkDataForURL(url);
        ASSERT_FALSE(data.isEmpty());
        // Starting from the opposite value proves that the resolver writes the flag even when the
        // bookmark is fresh.
        bool stale = true;
        EXPECT_EQ(Bookmark::URLByResolvingBookmarkData(data, &stale), url);
        EXPECT_FALSE(stale);
    }
}

TEST(BookmarkTest, MakesNothingForUrlsThatAreNotExistingFiles)
{
    TemporaryFolder folder;
    const struct {
        const char* name;
        QUrl url;
    } cases[] = {
        {"no scheme, as QUrl(\"/Temp\") gives", QUrl(QStringLiteral("/Temp"))},
        {"another scheme", QUrl(QStringLiteral("https://example.org/folder"))},
        {"empty", QUrl()},
        {"relative path", QUrl::fromLocalFile(QStringLiteral("relative/folder"))},
        {"missing file", fileUrl(folder.file("not-there"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // isNull is stricter than isEmpty: an empty but non-null array would fail here.
        EXPECT_TRUE(Bookmark::bookmarkDataForURL(c.url).isNull());
    }
}

TEST(BookmarkTest, IsStaleWhenThePathNowNamesAnotherFile)
{
    TemporaryFolder folder;
    folder.writeText("report.txt", "first");
    const QUrl url = fileUrl(folder.file("report.txt"));
    const QByteArray data = Bookmark::bookmarkDataForURL(url);
    ASSERT_FALSE(data.isEmpty());

    // The replacement exists before the original goes, so it cannot reuse
    // the original's inode.
    folder.writeText("replacement.txt", "second");
    // The rename puts a different file under the same path. The bookmark still resolves to that
    // URL, but must report itself stale.
    ASSERT_EQ(std::rename(folder.file("replacement.txt").c_str(), folder.file("report.txt").c_str()), 0);

    bool stale = false;
    EXPECT_EQ(Bookmark::URLByResolvingBookmarkData(data, &stale), url);
    EXPECT_TRUE(stale);

    ASSERT_EQ(std::remove(folder.file("report.txt").c_str()), 0);
    // Once the path names nothing, there is no URL to call stale, so the flag must be reset to
    // false.
    stale = true;
    EXPECT_TRUE(Bookmark::URLByResolvingBookmarkData(data, &stale).isEmpty());
    EXPECT_FALSE(stale);
}

TEST(BookmarkTest, CorruptOrForeignDataResolvesToNothing)
{
    TemporaryFolder folder;
    const QByteArray good = Bookmark::bookmarkDataForURL(fileUrl(folder.path()));
    ASSERT_FALSE(good.isEmpty());

    QByteArray laterVersion = good;
    // Each edit hits one field: byte 4 the version, byte 28 the leading slash of the path, and
    // byte 24 the path length, which then claims one byte more than is present. With the checksum
    // redone, the field's own check has to refuse the data.
    laterVersion[4] = 2;
    QByteArray relativePath = good;
    relativePath[28] = 'x';
    QByteArray longerLength = good;
    longerLength[24] = static_cast<char>(longerLength[24] + 1);

    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},
        {"foreign text", QByteArray("file:///home/user")},
        {"truncated", good.left(good.size() - 1)},
        {"trailing byte", good + 'x'},
        {"later version", withChecksumRedone(laterVersion)},
        {"relative path", withChecksumRedone(relativePath)},
        {"length beyond the data", withChecksumRedone(longerLength)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool stale = true;
        EXPECT_TRUE(Bookmark::URLByResolvingBookmarkData(c.data, &stale).isEmpty());
        EXPECT_FALSE(stale);
    }

    // Flipping one bit in each position in turn, without redoing the checksum, covers the header,
    // the path and the checksum bytes themselves. Leaving out the second argument shows that the
    // stale flag is optional.
    for (qsizetype i = 0; i < good.size(); ++i) {
        QByteArray flipped = good;
        flipped[i] = static_cast<char>(flipped[i] ^ 0x10);
        EXPECT_TRUE(Bookmark::URLByResolvingBookmarkData(flipped).isEmpty()) << "byte " << i;
    }
}

TEST(BookmarkTest, IsKeptInTheUserDefaultsAsByteData)
{
    TemporaryFolder folder;
    folder.makeFolder("scanned");
    UserDefaults defaults(QString::fromStdString(folder.file("defaults.conf")));
    const QUrl url = fileUrl(folder.file("scanned"));

    EXPECT_TRUE(Bookmark::storeBookmarkForURL(defaults, url, QStringLiteral("homeFolder")));
    // The type matters as well as the content, since the text stored further down under another
    // key must not resolve.
    EXPECT_EQ(defaults.objectForKey(QStringLiteral("homeFolder")).typeId(), QMetaType::QByteArray);
    EXPECT_EQ(Bookmark::URLByResolvingBookmarkForKey(defaults, QStringLiteral("homeFolder")), url);

    // A URL that cannot be bookmarked removes what was stored.
    EXPECT_FALSE(Bookmark::storeBookmarkForURL(defaults, QUrl(QStringLiteral("/Temp")), QStringLiteral("homeFolder")));
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("homeFolder")).isValid());
    EXPECT_TRUE(Bookmark::URLByResolvingBookmarkForKey(defaults, QStringLiteral("homeFolder")).isEmpty());

    // The path itself as text is not a bookmark.
    defaults.setObject(QString::fromStdString(folder.file("scanned")), QStringLiteral("textKey"));
    // The folder exists, so only the stored type and content can be the reason for refusing it.
    EXPECT_TRUE(Bookmark::URLByResolvingBookmarkForKey(defaults, QStringLiteral("textKey")).isEmpty());

    // The failed store above emptied the key, so it is filled again. Synchronizing must come
    // before the second UserDefaults opens the same file, or it could miss the value.
    ASSERT_TRUE(Bookmark::storeBookmarkForURL(defaults, url, QStringLiteral("homeFolder")));
    ASSERT_TRUE(defaults.synchronize());
    UserDefaults reread(QString::fromStdString(folder.file("defaults.conf")));
    EXPECT_EQ(Bookmark::URLByResolvingBookmarkForKey(reread, QStringLiteral("homeFolder")), url);
}

TEST(BookmarkTest, AccessIsCountedPerPathAndStaysBalanced)
{
    // The counts are shared by the whole process, so totals are compared with this starting value
    // and not with zero.
    const int before = Bookmark::totalAccessCount();
    const QUrl home = QUrl::fromLocalFile(QStringLiteral("/home/someone"));
    const QUrl scan = QUrl::fromLocalFile(QStringLiteral("/srv/scanned"));

    EXPECT_TRUE(Bookmark::startAccessingSecurityScopedResource(home));
    EXPECT_TRUE(Bookmark::startAccessingSecurityScopedResource(home));
    EXPECT_TRUE(Bookmark::startAccessingSecurityScopedResource(scan));
    // A URL without the file scheme is refused and not counted, which leaves two for home and one
    // for scan: before + 3.
    EXPECT_FALSE(Bookmark::startAccessingSecurityScopedResource(QUrl(QStringLiteral("/Temp"))));
    EXPECT_EQ(Bookmark::accessCount(home), 2);
    EXPECT_EQ(Bookmark::accessCount(scan), 1);
    EXPECT_EQ(Bookmark::totalAccessCount(), before + 3);

    Bookmark::stopAccessingSecurityScopedResource(scan);
    // The surplus stop must neither push scan below zero nor take from home, whose count stays 2.
    Bookmark::stopAccessingSecurityScopedResource(scan);  // unmatched: ignored
    EXPECT_EQ(Bookmark::accessCount(scan), 0);
    EXPECT_EQ(Bookmark::accessCount(home), 2);
    Bookmark::stopAccessingSecurityScopedResource(home);
    Bookmark::stopAccessingSecurityScopedResource(home);
    EXPECT_EQ(Bookmark::totalAccessCount(), before);
}

TEST(BookmarkTest, AccessCountsAreSafeAcrossThreads)
{
    const int before = Bookmark::totalAccessCount();
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/srv/shared"));
    std::vector<std::thread> threads;
    // Each thread makes 1000 balanced pairs and then one start that it leaves open, so 8 threads
    // must end at exactly 8. An update lost between threads would shift that number.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&url] {
            for (int i = 0; i < 1000; ++i) {
                Bookmark::startAccessingSecurityScopedResource(url);
                Bookmark::stopAccessingSecurityScopedResource(url);
            }
            Bookmark::startAccessingSecurityScopedResource(url);
        });
    // Joining comes before the counts are read, and also keeps url, captured by reference, alive
    // for as long as the threads use it.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(Bookmark::accessCount(url), 8);
    // The eight open accesses are given back so the process-wide total returns to where it began.
    for (int t = 0; t < 8; ++t)
        Bookmark::stopAccessingSecurityScopedResource(url);
    EXPECT_EQ(Bookmark::totalAccessCount(), before);
}

} // namespace
