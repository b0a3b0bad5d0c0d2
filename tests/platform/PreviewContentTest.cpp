/*
 * Checks what PreviewContent::load makes of a path: text, image, plain facts or a missing item,
 * and how little of a large file it reads for that. The tests write real files into a temporary
 * folder of their own, load them with a bound for the picture size and compare the resulting
 * values, so they share no state. The test with the ten-gigabyte files depends on its order: one
 * load to warm up, a reading of the process's byte counter, the two loads, and a second reading.
 */
#include "platform/PreviewContent.h"

#include "tests/support/std/TemporaryFolder.h"

#include <QImage>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using vantory::test::TemporaryFolder;

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Bytes this process has read through read-like calls so far; -1 without /proc.
int64_t bytesReadSoFar()
{
    // Each line is a name with its colon, then a number, so reading them in pairs keeps the colon
    // in the key that is compared.
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

void makeSparseFile(const std::string& path, off_t size)
{
    // ftruncate lengthens the file without writing, so it has its full size but reads as zero
    // bytes. A failed ASSERT leaves just this helper, which has to return void for that; the
    // calling test goes on.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

TEST(PreviewContent, KindOfEachItem)
{
    TemporaryFolder tmp;
    tmp.writeText("notes.txt", "first line\nsecond line\n");
    tmp.writeText("Makefile", "all:\n\techo hello\n");
    tmp.writeText("broken.png", "this is not a picture");
    tmp.writeFile("blob.bin", 3000);
    tmp.makeFolder("folder");
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(q(tmp.file("picture.png"))));
    ASSERT_EQ(::mkfifo(tmp.file("pipe").c_str(), 0644), 0);

    struct Case {
        const char* name;
        PreviewContent::Kind kind;
    };
    const Case cases[] = {
        {"notes.txt", PreviewContent::Kind::Text},
        {"Makefile", PreviewContent::Kind::Text},
        {"picture.png", PreviewContent::Kind::Image},
        // A file that claims to be an image but is not one falls back to its facts.
        {"broken.png", PreviewContent::Kind::Info},
        {"blob.bin", PreviewContent::Kind::Info},
        {"folder", PreviewContent::Kind::Info},
        // A named pipe is never opened: reading it would block the panel.
        {"pipe", PreviewContent::Kind::Info},
        {"gone.txt", PreviewContent::Kind::Missing},
    };
    for (const Case& c : cases) {
        const PreviewContent content = PreviewContent::load(q(tmp.file(c.name)), QSize(800, 600));
        EXPECT_EQ(content.kind(), c.kind) << c.name;
        // The name is given for the missing item too, so that a panel can say what it did not
        // find.
        EXPECT_EQ(content.name(), QString::fromLatin1(c.name)) << c.name;
    }

    const PreviewContent folder = PreviewContent::load(q(tmp.file("folder")), QSize());
    EXPECT_TRUE(folder.isFolder());
    // A folder has no size of its own, and -1 keeps that apart from an empty file's 0.
    EXPECT_EQ(folder.size(), -1);
    EXPECT_EQ(folder.typeName(), QStringLiteral("inode/directory"));
    EXPECT_TRUE(folder.modified().isValid());

    const PreviewContent blob = PreviewContent::load(q(tmp.file("blob.bin")), QSize());
    EXPECT_EQ(blob.size(), 3000);
    EXPECT_EQ(PreviewContent::load(q(tmp.file("pipe")), QSize()).typeName(), QStringLiteral("inode/fifo"));
    EXPECT_EQ(PreviewContent::load(q(tmp.file("notes.txt")), QSize()).text(), QStringLiteral("first line\nsecond line\n"));
    EXPECT_EQ(PreviewContent::load(QString(), QSize()).kind(), PreviewContent::Kind::Missing);
}

TEST(PreviewContent, LargeImageIsDecodedAtTheBoundOnly)
{
    TemporaryFolder tmp;
    QImage big(3000, 2000, QImage::Format_RGB32);
    big.fill(Qt::darkGreen);
    ASSERT_TRUE(big.save(q(tmp.file("big.png"))));

    // The picture is scaled by the tighter side and keeps its shape: 300/3000 is 0.1 and 300/2000
    // is 0.15, so 0.1 is used and 3000 x 2000 becomes 300 x 200. imageSize still reports the size
    // in the file.
    const PreviewContent content = PreviewContent::load(q(tmp.file("big.png")), QSize(300, 300));
    ASSERT_EQ(content.kind(), PreviewContent::Kind::Image);
    EXPECT_EQ(content.imageSize(), QSize(3000, 2000));
    EXPECT_EQ(content.image().size(), QSize(300, 200));

    // A small image is not blown up.
    EXPECT_EQ(PreviewContent::load(q(tmp.file("big.png")), QSize(5000, 5000)).image().size(), QSize(3000, 2000));
}

TEST(PreviewContent, TextIsTheStartOfTheFileOnly)
{
    TemporaryFolder tmp;
    std::string text;
    for (int i = 0; text.size() < 1000000; ++i)
        text += "line " + std::to_string(i) + "\n";
    tmp.writeText("long.txt", text);

    const PreviewContent content = PreviewContent::load(q(tmp.file("long.txt")), QSize());
    ASSERT_EQ(content.kind(), PreviewContent::Kind::Text);
    EXPECT_TRUE(content.textIsTruncated());
    // The text is plain ASCII, one byte per character, so the limit in bytes is also the number of
    // characters.
    EXPECT_EQ(content.text().size(), PreviewContent::kHeadLimit);
    EXPECT_TRUE(content.text().startsWith(QStringLiteral("line 0\nline 1\n")));
    EXPECT_EQ(content.size(), static_cast<int64_t>(text.size()));

    // Two-byte characters across the limit: the cut one is left out, not
    // shown as a replacement character.
    tmp.writeText("accents.txt", "a" + [] { std::string s; for (int i = 0; i < 40000; ++i) s += "\xC3\xA9"; return s; }());
    const PreviewContent accents = PreviewContent::load(q(tmp.file("accents.txt")), QSize());
    ASSERT_EQ(accents.kind(), PreviewContent::Kind::Text);
    // The leading "a" puts the two-byte characters at odd offsets, so an even limit cuts one in
    // half and the integer division drops it. With a limit of 65536, for example, 65535 bytes
    // remain after the "a", which gives 32767 whole characters and 32768 in all. The file has
    // 80001 bytes.
    EXPECT_EQ(accents.text().size(), 1 + (PreviewContent::kHeadLimit - 1) / 2);
    EXPECT_EQ(accents.text().back(), QChar(0x00E9));
}

TEST(PreviewContent, SparseTenGigabyteFileReadsOnlyItsHead)
{
    TemporaryFolder tmp;
    // Larger than a 32-bit value can hold, so sizes have to be carried in 64 bits all the way to
    // size().
    constexpr off_t kTenGB = 10'000'000'000;
    makeSparseFile(tmp.file("huge.log"), kTenGB);
    makeSparseFile(tmp.file("huge.bin"), kTenGB);
    tmp.writeText("warm.txt", "x");
    PreviewContent::load(q(tmp.file("warm.txt")), QSize()); // the type database loads once

    const int64_t before = bytesReadSoFar();
    const PreviewContent text = PreviewContent::load(q(tmp.file("huge.log")), QSize(800, 600));
    const PreviewContent other = PreviewContent::load(q(tmp.file("huge.bin")), QSize(800, 600));
    const int64_t after = bytesReadSoFar();

    // Both files hold nothing but zeros and have the same size, so the differing kinds can come
    // only from their names.
    EXPECT_EQ(text.kind(), PreviewContent::Kind::Text);
    EXPECT_TRUE(text.textIsTruncated());
    EXPECT_EQ(text.size(), kTenGB);
    EXPECT_EQ(other.kind(), PreviewContent::Kind::Info);
    EXPECT_EQ(other.size(), kTenGB);
    // Placed after the other checks so that they still count on a system where the counter cannot
    // be read.
    if (before < 0)
        GTEST_SKIP() << "/proc/self/io is not readable here, so the bytes read cannot be counted";
    // Allows two heads' worth for each file, which leaves room for finding out the type but is far
    // below the size of the files.
    EXPECT_LT(after - before, 4 * PreviewContent::kHeadLimit);
}

} // namespace
