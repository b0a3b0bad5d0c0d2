// The system applications by name, through the user defaults, and addresses
// through the desktop's handlers.

#include "platform/Launcher.h"

#include "platform/UserDefaults.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace {

// The first of the programs found on the PATH; the first one when none is,
// so that the launch fails quietly as any other failed launch does.
QString firstInstalled(const QStringList& programs)
{
    for (const QString& program : programs) {
        if (!QStandardPaths::findExecutable(program).isEmpty())
            return program;
    }
    return programs.value(0);
}

QString canonicalName(const QString& name)
{
    QString bare = name.trimmed();
    if (bare.endsWith(QLatin1String(".app"), Qt::CaseInsensitive))
        bare.chop(4);
    return bare;
}

} // namespace

QString Launcher::settingKeyForApplication(const QString& name)
{
    const QString bare = canonicalName(name);
    if (bare == QLatin1String("Disk Utility"))
        return QStringLiteral("diskUtilityCommand");
    if (bare == QLatin1String("Finder"))
        return QStringLiteral("fileManagerCommand");
    if (bare == QLatin1String("System Preferences"))
        return QStringLiteral("systemSettingsCommand");
    return QString();
}

QStringList Launcher::desktopNames(const QString& currentDesktop)
{
    QStringList names;
    for (QString name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        name = name.trimmed().toUpper();
        // "X-Cinnamon" and the like: the "X-" marks a name the list does not register.
        if (name.startsWith(QLatin1String("X-")))
            name.remove(0, 2);
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

QStringList Launcher::candidateProgramsForApplication(const QString& name, const QString& currentDesktop)
{
    struct DesktopTools {
        const char* desktop;
        QStringList disks;
        QStringList settings;
    };
    // Each desktop's own tools, where it has them; the fixed orders after.
    static const DesktopTools tools[] = {
        {"GNOME", {QStringLiteral("gnome-disks")}, {QStringLiteral("gnome-control-center")}},
        {"KDE", {QStringLiteral("partitionmanager")}, {QStringLiteral("systemsettings"), QStringLiteral("systemsettings5")}},
        {"XFCE", {}, {QStringLiteral("xfce4-settings-manager")}},
        {"CINNAMON", {}, {QStringLiteral("cinnamon-settings")}},
        {"MATE", {}, {QStringLiteral("mate-control-center")}},
        {"LXQT", {}, {QStringLiteral("lxqt-config")}},
    };
    static const QStringList fixedDisks = {QStringLiteral("gnome-disks"), QStringLiteral("partitionmanager"),
                                           QStringLiteral("gparted")};
    static const QStringList fixedSettings = {
        QStringLiteral("gnome-control-center"), QStringLiteral("systemsettings"),
        QStringLiteral("xfce4-settings-manager"), QStringLiteral("mate-control-center"),
        QStringLiteral("cinnamon-settings"), QStringLiteral("lxqt-config")};

    const QString bare = canonicalName(name);
    const bool disks = bare == QLatin1String("Disk Utility");
    if (!disks && bare != QLatin1String("System Preferences"))
        return {};
    QStringList programs;
    for (const QString& desktop : desktopNames(currentDesktop)) {
        for (const DesktopTools& entry : tools) {
            if (desktop == QLatin1String(entry.desktop))
                programs += disks ? entry.disks : entry.settings;
        }
    }
    for (const QString& program : disks ? fixedDisks : fixedSettings) {
        if (!programs.contains(program))
            programs.append(program);
    }
    programs.removeDuplicates();
    return programs;
}

Launcher::Command Launcher::defaultCommandForApplication(const QString& name)
{
    return defaultCommandForApplication(name, qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
}

Launcher::Command Launcher::defaultCommandForApplication(const QString& name, const QString& currentDesktop)
{
    if (canonicalName(name) == QLatin1String("Finder")) {
        // The home folder in whatever handles folders on this desktop.
        return {QStringLiteral("xdg-open"), {QDir::homePath()}};
    }
    const QStringList programs = candidateProgramsForApplication(name, currentDesktop);
    if (programs.isEmpty())
        return {};
    return {firstInstalled(programs), {}};
}

Launcher::Command Launcher::commandForApplication(const QString& name, const UserDefaults& defaults)
{
    const QString key = settingKeyForApplication(name);
    if (key.isEmpty())
        return {};
    const QString configured = defaults.stringForKey(key).trimmed();
    if (!configured.isEmpty()) {
        QStringList words = QProcess::splitCommand(configured);
        if (!words.isEmpty()) {
            const QString program = words.takeFirst();
            return {program, words};
        }
    }
    return defaultCommandForApplication(name);
}

Launcher::Launcher(const UserDefaults& defaults, ProgramStarter starter, UrlOpener opener)
    : defaults_(defaults)
    , starter_(std::move(starter))
    , opener_(std::move(opener))
{
}

bool Launcher::launchApplication(const QString& name) const
{
    const Command command = commandForApplication(name, defaults_);
    if (command.isEmpty())
        return false;
    if (starter_)
        return starter_(command.program, command.arguments);
    return QProcess::startDetached(command.program, command.arguments);
}

bool Launcher::openUrl(const QUrl& url) const
{
    if (!url.isValid() || url.isEmpty())
        return false;
    if (opener_)
        return opener_(url);
    return QDesktopServices::openUrl(url);
}
