// Finding the installed data from the program's folder: any prefix, one with
// blanks, a tree moved after installing, the build tree, and nothing found.
#include "platform/InstalledFiles.h"

#include "tests/support/std/TemporaryFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "VantoryBuildInfo.h"

namespace {

using vantory::test::TemporaryFolder;

// Cleaned in the same way as the expected paths, so the two can be compared as text. cleanPath
// works on the text alone, so the folder need not exist.
QString inFolder(const TemporaryFolder& folder, const std::string& relative)
{
    return QDir::cleanPath(QString::fromStdString(folder.file(relative)));
}

// bin/ and share/ as the build installs them (the data folder relative to bin/).
std::string installedData(const std::string& prefix)
{
    // cleanPath folds the ".." steps after joining: with a relative path of "../share", the prefix
    // /p gives /p/bin/../share and then /p/share.
    return QDir::cleanPath(QString::fromStdString(prefix + "/bin/") + QStringLiteral(VANTORY_BIN_TO_DATA))
        .toStdString();
}

TEST(InstalledFiles, TheDataIsFoundFromTheProgramsOwnFolder)
{
    // This test needs VANTORY_DATA_DIR to be unset, since a folder named there would take the
    // place of the trees built here.
    TemporaryFolder folder;
    const std::string installs[] = {"usr", "opt/with blanks/and more"};
    for (const std::string& prefix : installs) {
        folder.makeFolder(prefix + "/bin");
        const std::string data = installedData(folder.file(prefix));
        // The data folder is computed, not spelled out, so the tree follows the relative path the
        // build was configured with.
        std::filesystem::create_directories(data + "/vantory/manual");
        std::ofstream(data + "/vantory/manual/index.html") << "<html></html>";
    }
    // A build tree: the programs with share/ beside them.
    folder.makeFolder("build/share/vantory/manual");
    folder.writeText("build/share/vantory/manual/index.html", "<html></html>");
    folder.makeFolder("build/tests");

    struct Case {
        const char* name;
        std::string programFolder;
        std::string expected; // empty: not found
    };
    const Case cases[] = {
        {"installed", "usr/bin", installedData(folder.file("usr")) + "/vantory/manual/index.html"},
        {"a prefix with blanks", "opt/with blanks/and more/bin",
         installedData(folder.file("opt/with blanks/and more")) + "/vantory/manual/index.html"},
        {"the build tree", "build", folder.file("build/share/vantory/manual/index.html")},
        {"the build tree's tests", "build/tests", folder.file("build/share/vantory/manual/index.html")},
        {"nothing installed", "nowhere/bin", ""},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a reason left by one search cannot be taken for the next one's.
        QString why;
        const QString found = InstalledFiles::locate(inFolder(folder, c.programFolder),
                                                     QStringLiteral("manual/index.html"), &why);
        EXPECT_EQ(found, c.expected.empty() ? QString() : QDir::cleanPath(QString::fromStdString(c.expected)))
            << c.name;
        // A reason is given exactly when nothing is found: for "usr/bin" both sides are true, for
        // "nowhere/bin" both are false.
        EXPECT_EQ(why.isEmpty(), !c.expected.empty()) << c.name;
        if (c.expected.empty()) {
            // The reason has to name each folder that was tried, so the candidates are asked for
            // from the same program folder.
            for (const QString& candidate : InstalledFiles::dataFolderCandidates(inFolder(folder, c.programFolder)))
                EXPECT_TRUE(why.contains(candidate)) << c.name << ": " << why.toStdString();
        }
    }

    // A moved installation is found where it now is, and no longer where it was.
    std::filesystem::rename(folder.file("usr"), folder.file("moved"));
    // The rename moves bin/ and the data together, so the relative step between them still holds.
    // An absolute path fixed at build time would fail here.
    EXPECT_FALSE(InstalledFiles::locate(inFolder(folder, "moved/bin"), QStringLiteral("manual/index.html")).isEmpty());
    EXPECT_TRUE(InstalledFiles::locate(inFolder(folder, "usr/bin"), QStringLiteral("manual/index.html")).isEmpty());
}

TEST(InstalledFiles, TheEnvironmentNamesTheOnlyDataFolder)
{
    TemporaryFolder folder;
    // Both trees hold the same file, so only the path in the answer tells which one was used.
    folder.makeFolder("elsewhere/manual");
    folder.writeText("elsewhere/manual/index.html", "<html></html>");
    folder.makeFolder("build/share/vantory/manual");
    folder.writeText("build/share/vantory/manual/index.html", "<html></html>");
    qputenv("VANTORY_DATA_DIR", QFile::encodeName(inFolder(folder, "elsewhere")));
    const QString forced = InstalledFiles::locate(inFolder(folder, "build"), QStringLiteral("manual/index.html"));
    // The folder "empty" is never made, while the build tree still has the file: a search that
    // fell back to it would find something.
    qputenv("VANTORY_DATA_DIR", QFile::encodeName(inFolder(folder, "empty")));
    const QString missing = InstalledFiles::locate(inFolder(folder, "build"), QStringLiteral("manual/index.html"));
    // Unset before the checks, with both answers already kept, so the setting does not reach later
    // tests in this process.
    qunsetenv("VANTORY_DATA_DIR");
    EXPECT_EQ(forced, inFolder(folder, "elsewhere/manual/index.html"));
    EXPECT_TRUE(missing.isEmpty()) << "the build tree is not tried when the environment names a folder";
}

} // namespace
