// Which kinds of files and addresses have an application, read from made-up
// XDG folders: defaults and added associations in mimeapps.list, the
// desktop files' caches, and desktop files that are not there.

#include "platform/MimeHandlers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class MimeHandlersTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    QString path(const QString& relative) const { return folder_.filePath(relative); }
    void write(const QString& relative, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QStringList configs() const { return {path(QStringLiteral("config-home")), path(QStringLiteral("etc-xdg"))}; }
    QStringList datas() const { return {path(QStringLiteral("data-home")), path(QStringLiteral("usr-share"))}; }
    bool has(const char* type) const { return MimeHandlers::hasHandler(QString::fromLatin1(type), configs(), datas()); }

    QTemporaryDir folder_;
};

TEST_F(MimeHandlersTest, findsHandlersWhereverTheXdgFilesNameThem)
{
    EXPECT_FALSE(has("inode/directory")) << "nothing at all";

    // A cache entry whose desktop file is there.
    write(QStringLiteral("usr-share/applications/org.gnome.Nautilus.desktop"), "[Desktop Entry]\n");
    write(QStringLiteral("usr-share/applications/mimeinfo.cache"),
          "[MIME Cache]\ninode/directory=org.gnome.Nautilus.desktop;\ntext/plain=gone.desktop;\n");
    EXPECT_TRUE(has("inode/directory"));
    EXPECT_FALSE(has("text/plain")) << "a stale cache entry names no installed application";
    EXPECT_FALSE(has("inode")) << "the whole type, not a prefix";

    // A user's default, with its desktop file in the data home.
    write(QStringLiteral("data-home/applications/firefox-esr.desktop"), "[Desktop Entry]\n");
    write(QStringLiteral("config-home/mimeapps.list"),
          "[Removed Associations]\nx-scheme-handler/https=firefox-esr.desktop;\n"
          "[Default Applications]\nx-scheme-handler/https = firefox-esr.desktop\n");
    EXPECT_TRUE(has("x-scheme-handler/https"));
    EXPECT_FALSE(has("x-scheme-handler/http"));

    // An added association in the system's list, the id's dash as a folder.
    write(QStringLiteral("usr-share/applications/kde/dolphin.desktop"), "[Desktop Entry]\n");
    write(QStringLiteral("etc-xdg/mimeapps.list"), "[Added Associations]\ninode/mount-point=kde-dolphin.desktop;\n");
    EXPECT_TRUE(has("inode/mount-point"));

    // Listed only under a section that names no handler.
    write(QStringLiteral("usr-share/applications/mimeapps.list"), "[Removed Associations]\ntext/html=firefox-esr.desktop;\n");
    EXPECT_FALSE(has("text/html"));
}

TEST_F(MimeHandlersTest, theEnvironmentsFoldersHaveTheXdgDefaults)
{
    const QByteArray dirs = qgetenv("XDG_DATA_DIRS");
    qunsetenv("XDG_DATA_DIRS");
    const QStringList datas = MimeHandlers::dataFolders();
    ASSERT_EQ(datas.size(), 3);
    EXPECT_EQ(datas[0], qEnvironmentVariable("XDG_DATA_HOME"));
    EXPECT_EQ(datas.mid(1), (QStringList{QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")}));
    qputenv("XDG_DATA_DIRS", "/a:/b::");
    EXPECT_EQ(MimeHandlers::dataFolders().mid(1), (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));
    if (dirs.isNull())
        qunsetenv("XDG_DATA_DIRS");
    else
        qputenv("XDG_DATA_DIRS", dirs);
}

} // namespace
