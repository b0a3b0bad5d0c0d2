// File manager requests: URIs made from path bytes, the calls a fake file
// manager on a private bus receives, and the folder fallback without one.

#include "platform/FileManager.h"

#include "tests/support/qt/FakeDesktopServices.h"
#include "tests/support/qt/PrivateSessionBus.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using vantory::test::FakeDesktopServices;
using vantory::test::PrivateSessionBus;

TEST(FileManagerUri, isPercentEncodedFromThePathBytes)
{
    struct Case {
        const char* name;
        std::string path;
        const char* uri;
    };
    const std::vector<Case> cases = {
        {"plain", "/home/user/a.txt", "file:///home/user/a.txt"},
        {"root", "/", "file:///"},
        {"double slash at the root", "//etc", "file:///etc"},
        {"runs of slashes", "/a//b///c", "file:///a/b/c"},
        {"space, percent, hash, question mark", "/a b/100%#1?.txt", "file:///a%20b/100%25%231%3F.txt"},
        {"UTF-8", "/caf\xc3\xa9", "file:///caf%C3%A9"},
        {"not UTF-8", "/caf\xe9/\xff\xfe", "file:///caf%E9/%FF%FE"},
        {"unreserved stay", "/a-b_c.d~e", "file:///a-b_c.d~e"},
        {"relative", "a/b", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileManager::fileUriForPath(c.path), QByteArray(c.uri));
    }
}

TEST(FileManagerUri, parentFolderIsThePathUpToItsLastComponent)
{
    struct Case {
        std::string path;
        std::string folder;
    };
    const std::vector<Case> cases = {
        {"/home/user/a.txt", "/home/user"}, {"/a.txt", "/"},   {"//etc", "/"},
        {"/home/user/", "/home"},           {"/a//b", "/a"},   {"/", "/"},
        {"name", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileManager::parentFolderOfPath(c.path), c.folder);
    }
}

class FileManagerBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PrivateSessionBus& bus = PrivateSessionBus::instance();
        if (!bus.isRunning())
            GTEST_SKIP() << "no private session bus: " << bus.error().toStdString();
        fake_ = std::make_unique<FakeDesktopServices>(bus.address(), FakeDesktopServices::FileManager);
        ASSERT_TRUE(fake_->isRegistered());
        FileManager::setFolderOpener([this](const QUrl& url) { opened_.push_back(url); });
    }
    void TearDown() override { FileManager::setFolderOpener(nullptr); }

    // Reveals an item the fake refuses and waits for its fallback: the
    // answers come back in order, so every earlier one is in by then, and
    // the refused item's folder must be the only one opened.
    void expectOnlyTheRefusalFallsBack()
    {
        const std::string folder = std::string("/") + FakeDesktopServices::kRefusedUriMark;
        ASSERT_TRUE(FileManager::revealItem(folder + "/item"));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !opened_.empty(); }, 10000));
        ASSERT_EQ(opened_.size(), 1u);
        EXPECT_EQ(opened_[0].toString(), QString::fromStdString("file://" + folder));
    }

    std::unique_ptr<FakeDesktopServices> fake_;
    std::vector<QUrl> opened_;
};

TEST_F(FileManagerBusTest, revealAndPropertiesSendOneUriEach)
{
    ASSERT_TRUE(FileManager::revealItem("/data/\xe9t\xe9.txt"));
    ASSERT_TRUE(FileManager::showItemProperties("/data/notes"));
    ASSERT_TRUE(fake_->waitForFileManagerCalls(2));
    EXPECT_EQ(fake_->fileManagerCalls()[0].method, QStringLiteral("ShowItems"));
    EXPECT_EQ(fake_->fileManagerCalls()[0].uris, QStringList{QStringLiteral("file:///data/%E9t%E9.txt")});
    EXPECT_EQ(fake_->fileManagerCalls()[1].method, QStringLiteral("ShowItemProperties"));
    EXPECT_EQ(fake_->fileManagerCalls()[1].uris, QStringList{QStringLiteral("file:///data/notes")});
    // Both answers are in once a refusal sent after them has come back.
    expectOnlyTheRefusalFallsBack();
}

TEST_F(FileManagerBusTest, aPathThatGivesNoUriSendsNothing)
{
    EXPECT_FALSE(FileManager::revealItem("relative/name"));
    EXPECT_FALSE(FileManager::showItemProperties(""));
    // Calls from one connection arrive in order: the refusal sent next is
    // the first and only one.
    expectOnlyTheRefusalFallsBack();
    ASSERT_EQ(fake_->fileManagerCalls().size(), 1);
    EXPECT_TRUE(fake_->fileManagerCalls()[0].uris.value(0).contains(QLatin1String(FakeDesktopServices::kRefusedUriMark)));
}

// Without a file manager on the bus the reveal opens the item's folder, and
// Properties, which has nothing to fall back on, says why it did nothing.
TEST_F(FileManagerBusTest, withoutAFileManagerRevealOpensTheFolderAndPropertiesSayWhy)
{
    fake_.reset();
    QStringList causes;
    ASSERT_TRUE(FileManager::showItemProperties("/data/a.txt", [&](const QString& cause) { causes << cause; }));
    ASSERT_TRUE(FileManager::revealItem("/data/caf\xe9/a.txt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened_.empty() && !causes.isEmpty(); }, 10000));
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_TRUE(opened_[0].isLocalFile());
    EXPECT_EQ(opened_[0].toEncoded(), QByteArray("file:///data/caf%E9"));
    ASSERT_EQ(causes.size(), 1);
    EXPECT_TRUE(causes[0].contains(QStringLiteral("no file manager offers it on the session bus "
                                                  "(org.freedesktop.FileManager1)")))
        << causes[0].toStdString();
    EXPECT_TRUE(causes[0].contains(QStringLiteral("nautilus"))) << causes[0].toStdString();
}

// A file manager that answers with an error: its own message is the cause.
TEST_F(FileManagerBusTest, aRefusedPropertiesCallGivesTheFileManagersMessage)
{
    QStringList causes;
    ASSERT_TRUE(FileManager::showItemProperties(std::string("/") + FakeDesktopServices::kRefusedUriMark,
                                                [&](const QString& cause) { causes << cause; }));
    ASSERT_TRUE(FileManager::showItemProperties("/data/fine", [&](const QString& cause) { causes << cause; }));
    ASSERT_TRUE(fake_->waitForFileManagerCalls(2));
    // The answers come back in order: once the fallback of a later refused
    // reveal is in, both answers are, and only the refusal gave a cause.
    expectOnlyTheRefusalFallsBack();
    EXPECT_EQ(causes, QStringList{QStringLiteral("the file manager answered: refused by the test")});
}

} // namespace
