// A small reader of the XDG association files: "[Section]" lines and
// "type=a.desktop;b.desktop;" entries, nothing more is needed here.

#include "platform/MimeHandlers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Answers whether a MIME type has an application whose desktop file is present, by scanning
// association files as plain text. The folder getters turn environment variables into ordered
// lists, which hasHandler() uses to build file paths. namedIn() collects the ids a file gives for
// the type, and desktopFileExists() looks each one up in the data folders. The first id with a
// file ends the search, and no result is kept between calls.
QStringList listOf(const char* variable, const QString& fallback)
{
    QString value = qEnvironmentVariable(variable);
    // An unset variable and one set to nothing both read as empty here, so both take the fallback.
    if (value.isEmpty())
        value = fallback;
    // Empty parts are dropped: "/a::/b:" gives "/a" and "/b". An empty folder would otherwise turn
    // into a path starting at "/applications".
    return value.split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

// The ids named for `mimeType` in `sections` of the file at `path`.
QStringList namedIn(const QString& path, const QString& mimeType, const QStringList& sections)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList ids;
    bool inSection = false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Each header sets the flag anew, so a section ends where the next begins. "[MIME
            // Cache]" has 12 characters, and mid(1, 10) leaves "MIME Cache".
            inSection = sections.contains(line.mid(1, line.size() - 2));
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Rejects a line without "=" (-1) and one with an empty key (0). The type must match
        // exactly once blanks are trimmed.
        if (equals <= 0 || line.left(equals).trimmed() != mimeType)
            continue;
        for (const QString& id : line.mid(equals + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            ids << id.trimmed();
    }
    return ids;
}

// A desktop file id names "applications/<id>", or with its dashes as folders
// ("kde-dolphin.desktop" may be "applications/kde/dolphin.desktop").
bool desktopFileExists(const QString& id, const QStringList& dataFolders)
{
    // The id becomes part of a path, so one with ".." is refused before it can lead out of the
    // applications folder.
    if (id.isEmpty() || id.contains(QLatin1String("..")))
        return false;
    for (const QString& folder : dataFolders) {
        const QString applications = folder + QStringLiteral("/applications/");
        if (QFileInfo(applications + id).isFile())
            return true;
        QString nested = id;
        nested.replace(QLatin1Char('-'), QLatin1Char('/'));
        // An id without dashes is unchanged by the replacement, so the same path is not tested
        // twice.
        if (nested != id && QFileInfo(applications + nested).isFile())
            return true;
    }
    return false;
}

} // namespace

QStringList MimeHandlers::configFolders()
{
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.config");
    return QStringList{home} + listOf("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
}

QStringList MimeHandlers::dataFolders()
{
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    return QStringList{home} + listOf("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
}

bool MimeHandlers::hasHandler(const QString& mimeType)
{
    return hasHandler(mimeType, configFolders(), dataFolders());
}

bool MimeHandlers::hasHandler(const QString& mimeType, const QStringList& configs, const QStringList& datas)
{
    const QStringList associations = {QStringLiteral("Default Applications"), QStringLiteral("Added Associations")};
    QStringList lists;
    for (const QString& folder : configs)
        lists << folder + QStringLiteral("/mimeapps.list");
    for (const QString& folder : datas)
        lists << folder + QStringLiteral("/applications/mimeapps.list");
    for (const QString& list : lists) {
        for (const QString& id : namedIn(list, mimeType, associations)) {
            // Ids from the configuration folders are also looked up in the data folders. One whose
            // desktop file is gone is passed over and the search goes on.
            if (desktopFileExists(id, datas))
                return true;
        }
    }
    for (const QString& folder : datas) {
        const QString cache = folder + QStringLiteral("/applications/mimeinfo.cache");
        for (const QString& id : namedIn(cache, mimeType, {QStringLiteral("MIME Cache")})) {
            if (desktopFileExists(id, datas))
                return true;
        }
    }
    return false;
}
