// Theme icons with a fallback theme and a last stand-in.

#include "platform/VolumeIcon.h"

#include <QFileIconProvider>
#include <QHash>
#include <QStandardPaths>
#include <QStringList>

const QIcon& VolumeIcon::named(const QString& name)
{
    static QHash<QString, QIcon> icons;
    auto it = icons.find(name);
    if (it != icons.end())
        return it.value();
    QIcon icon = QIcon::fromTheme(name);
    const QString adwaita = QStringLiteral("Adwaita");
    if (icon.isNull() && QIcon::fallbackThemeName() != adwaita) {
        // Without a desktop Qt searches no theme folder but its own
        // resources; the system's themes are in the XDG data folders, and
        // Debian's desktops install Adwaita.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& folder : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                                QStringLiteral("icons"),
                                                                QStandardPaths::LocateDirectory)) {
            if (!paths.contains(folder))
                paths << folder;
        }
        QIcon::setThemeSearchPaths(paths);
        // A platform that names no theme at all (offscreen) looks up none,
        // not even the fallback; freedesktop's default theme is hicolor.
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QStringLiteral("hicolor"));
        QIcon::setFallbackThemeName(adwaita);
        icon = QIcon::fromTheme(name);
    }
    if (icon.isNull()) {
        const QFileIconProvider provider;
        icon = provider.icon(name == QLatin1String("folder-remote") ? QAbstractFileIconProvider::Network
                                                                    : QAbstractFileIconProvider::Drive);
    }
    return icons.insert(name, icon).value();
}
