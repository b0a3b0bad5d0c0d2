// main() of every Qt test executable: an offscreen QApplication, and a private
// configuration and data home so that no test touches the user's own files.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString dir = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(dir);
        setenv(name, dir.toLocal8Bit().constData(), 1);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantory"));
    return RUN_ALL_TESTS();
}
