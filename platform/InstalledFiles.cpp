// Finding share/vantory from the program's own folder.
#include "platform/InstalledFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "VantoryBuildInfo.h"

// Finds data files by trying an ordered list of folders and answering the first path that is a
// file. manualIndex passes the running program's folder to locate, which takes its list from
// dataFolderCandidates. The environment variable replaces that list rather than adding to it, so
// when it is set a file missing there is not looked for elsewhere.
QStringList InstalledFiles::dataFolderCandidates(const QString& programFolder)
{
    const QString forced = qEnvironmentVariable("VANTORY_DATA_DIR");
    if (!forced.isEmpty())
        return {QDir::cleanPath(QDir(forced).absolutePath())};
    const QDir program(programFolder);
    return {
        QDir::cleanPath(program.absoluteFilePath(QStringLiteral(VANTORY_BIN_TO_DATA "/vantory"))),
        QDir::cleanPath(program.absoluteFilePath(QStringLiteral("share/vantory"))),
    };
}

QString InstalledFiles::locate(const QString& programFolder, const QString& relativePath, QString* why)
{
    const QStringList folders = dataFolderCandidates(programFolder);
    QStringList looked;
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(relativePath);
        // False for a directory, so a folder of the wanted name does not end the search.
        if (QFileInfo(path).isFile())
            return path;
        looked << path;
    }
    // Written only on failure; after a success `why` keeps whatever it held.
    if (why)
        *why = QStringLiteral("%1 is not installed (looked for %2)").arg(relativePath, looked.join(QStringLiteral(", ")));
    return QString();
}

QString InstalledFiles::manualIndex(QString* why)
{
    return locate(QCoreApplication::applicationDirPath(), QStringLiteral("manual/index.html"), why);
}
