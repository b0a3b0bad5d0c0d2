// The system applications by name, through the user defaults, and addresses
// through the desktop's handlers.

#include "platform/Launcher.h"

#include "platform/MimeHandlers.h"
#include "platform/UserDefaults.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// The replacement set through setProgramStarter(); while it is empty, launchApplication() starts
// real processes.
Launcher::ProgramStarter& programStarter()
{
    static Launcher::ProgramStarter starter;
    return starter;
}

Launcher::UrlOpener& urlOpener()
{
    static Launcher::UrlOpener opener;
    return opener;
}

// The first of the programs found on the PATH; the first one when none is,
// so that the launch fails quietly as any other failed launch does.
QString firstInstalled(const QStringList& programs)
{
    for (const QString& program : programs) {
        if (!QStandardPaths::findExecutable(program).isEmpty())
            return program;
    }
    // value(0) gives an empty string for an empty list, where first() would not be allowed.
    return programs.value(0);
}

// Brings the spellings of a name together: " Finder.APP " and "Finder" both give "Finder". Only
// the suffix ignores case; the comparisons made with the result are exact, so "finder" stays
// unknown.
QString canonicalName(const QString& name)
{
    QString bare = name.trimmed();
    if (bare.endsWith(QLatin1String(".app"), Qt::CaseInsensitive))
        bare.chop(4);
    return bare;
}

// Debian's package for each candidate program, named in the texts that
// say what to install.
QString packageOf(const QString& program)
{
    // Only programs whose package has another name are listed; the rest fall through and are
    // returned unchanged. A new candidate program needs an entry here when its package is called
    // something else.
    static const std::pair<const char*, const char*> packages[] = {
        {"gnome-disks", "gnome-disk-utility"}, {"systemsettings5", "systemsettings"},
        {"xfce4-settings-manager", "xfce4-settings"}, {"cinnamon-settings", "cinnamon"},
    };
    for (const auto& [name, package] : packages) {
        if (program == QLatin1String(name))
            return QString::fromLatin1(package);
    }
    return program;
}

// "No disk utility is installed." and the packages to install, on short
// lines of their own: a tooltip wraps longer lines, and may break a
// package's name at its hyphen.
QString installText(const QString& what, QStringList packages)
{
    // Different programs can come from one package: "systemsettings" and "systemsettings5" both
    // map to "systemsettings". This has to come before the count that chooses between the singular
    // and the plural sentence.
    packages.removeDuplicates();
    QString text = what + QLatin1Char('\n')
                   + (packages.size() == 1 ? QStringLiteral("Install the package:")
                                           : QStringLiteral("Install one of these packages:"));
    QString line;
    for (const QString& package : packages) {
        // The 2 is for the ", " between names. "gnome-control-center" and "systemsettings" make 20
        // + 2 + 14 = 36 and share a line; "xfce4-settings" would bring it to 52, so it starts the
        // next one. A name too long by itself still gets a line, because an empty line is never
        // broken.
        if (!line.isEmpty() && line.size() + 2 + package.size() > 46) {
            text += QLatin1Char('\n') + line + QLatin1Char(',');
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(", ")) + package;
    }
    // The loop writes a line out only when the next name does not fit, so the last one is still
    // waiting here.
    return text + QLatin1Char('\n') + line;
}

// An answer that is not there is no.
bool has(const std::function<bool(const QString&)>& check, const QString& what)
{
    // Calling an empty std::function throws, so it is tested first.
    return check && check(what);
}

Launcher::Availability missing(const QString& text)
{
    return {false, text};
}

} // namespace

// The empty answer doubles as the test for an unknown name in commandForApplication() and
// availabilityOfApplication(). A new application therefore needs its key here before either will
// deal with it.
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
    // Each name is copied because it is edited. Upper case comes before the "X-" test, so "x-" is
    // recognised too: "X-Cinnamon:GNOME:gnome" gives "CINNAMON", "GNOME".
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
        // Compared exactly with what desktopNames() returns, so it must be upper case and without
        // "X-".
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
    // "Finder" ends here as well: it has no candidate list, and its callers deal with it
    // separately.
    if (!disks && bare != QLatin1String("System Preferences"))
        return {};
    QStringList programs;
    // The order of the desktop list decides the order of the tools. For "ubuntu:GNOME" and disks,
    // "UBUNTU" matches no entry and "GNOME" adds gnome-disks; the fixed order then adds
    // partitionmanager and gparted, skipping the gnome-disks already there. An unknown desktop
    // gets the fixed order alone.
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
    // The test above covers only the fixed list; this covers a tool entered for two desktops that
    // are both named.
    programs.removeDuplicates();
    return programs;
}

Launcher::Command Launcher::defaultCommandForApplication(const QString& name)
{
    return defaultCommandForApplication(name, qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
}

Launcher::Command Launcher::defaultCommandForApplication(const QString& name, const QString& currentDesktop)
{
    // Must come before the candidates are asked for, since their empty list for "Finder" would
    // turn into an empty command.
    if (canonicalName(name) == QLatin1String("Finder")) {
        // The home folder in whatever handles folders on this desktop.
        return {QStringLiteral("xdg-open"), {QDir::homePath()}};
    }
    const QStringList programs = candidateProgramsForApplication(name, currentDesktop);
    if (programs.isEmpty())
        return {};
    return {firstInstalled(programs), {}};
}

// Tries the user's setting, then the desktop's default. availabilityOfApplication() follows the
// same steps to predict what would be started, so a change to the order here must be made there
// too.
Launcher::Command Launcher::commandForApplication(const QString& name, const UserDefaults& defaults)
{
    const QString key = settingKeyForApplication(name);
    if (key.isEmpty())
        return {};
    const QString configured = defaults.stringForKey(key).trimmed();
    if (!configured.isEmpty()) {
        QStringList words = QProcess::splitCommand(configured);
        // Text that splits into no words counts as no setting and leads to the default. Otherwise
        // the first word is the program: "gparted /dev/sda" gives "gparted" with the one argument
        // "/dev/sda".
        if (!words.isEmpty()) {
            const QString program = words.takeFirst();
            return {program, words};
        }
    }
    return defaultCommandForApplication(name);
}

// The two environment values are read once, here, while the two functions look again at each call.
// A kept Desktop thus notices a newly installed program but not a changed variable.
Launcher::Desktop Launcher::Desktop::current()
{
    Desktop desktop;
    desktop.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    desktop.browser = qEnvironmentVariable("BROWSER");
    desktop.hasProgram = [](const QString& program) {
        // A name with a slash is a path and is checked directly, not searched for on the PATH.
        // isFile() is needed because a folder can carry the executable permission too.
        if (program.contains(QLatin1Char('/'))) {
            const QFileInfo file(program);
            return file.isFile() && file.isExecutable();
        }
        return !QStandardPaths::findExecutable(program).isEmpty();
    };
    desktop.hasHandler = [](const QString& mimeType) { return MimeHandlers::hasHandler(mimeType); };
    return desktop;
}

Launcher::Availability Launcher::availabilityOfApplication(const QString& name, const UserDefaults& defaults,
                                                          const Desktop& desktop)
{
    const QString key = settingKeyForApplication(name);
    if (key.isEmpty())
        return missing(QStringLiteral("No application is known for \u201c%1\u201d.").arg(name));
    const QString configured = defaults.stringForKey(key).trimmed();
    if (!configured.isEmpty()) {
        const QStringList words = QProcess::splitCommand(configured);
        if (!words.isEmpty()) {
            // A configured program that is missing is reported even when a default is installed,
            // because commandForApplication() would still pick the configured one.
            if (has(desktop.hasProgram, words.first()))
                return {};
            return missing(QStringLiteral("\u201c%1\u201d, set in %2,\nis not installed.").arg(words.first(), key));
        }
    }
    const QString bare = canonicalName(name);
    if (bare == QLatin1String("Finder")) {
        if (!has(desktop.hasProgram, QStringLiteral("xdg-open")))
            return missing(installText(QStringLiteral("xdg-open is not installed."), {QStringLiteral("xdg-utils")}));
        // xdg-open only passes the folder on, so an application that handles folders must exist as
        // well.
        if (!has(desktop.hasHandler, QStringLiteral("inode/directory")))
            return missing(installText(QStringLiteral("No file manager is installed."),
                                       {QStringLiteral("nautilus"), QStringLiteral("dolphin"), QStringLiteral("nemo"),
                                        QStringLiteral("thunar")}));
        return {};
    }
    // One installed candidate is enough, so the packages matter only when the loop runs to its
    // end. They keep the candidates' order, which puts the running desktop's own tool first in the
    // message.
    const QStringList candidates = candidateProgramsForApplication(name, desktop.currentDesktop);
    QStringList packages;
    for (const QString& program : candidates) {
        if (has(desktop.hasProgram, program))
            return {};
        packages << packageOf(program);
    }
    const bool disks = bare == QLatin1String("Disk Utility");
    return missing(installText(disks ? QStringLiteral("No disk utility is installed.")
                                     : QStringLiteral("No settings application is installed."),
                               packages));
}

Launcher::Availability Launcher::availabilityOfUrl(const QUrl& url, const Desktop& desktop)
{
    if (!has(desktop.hasProgram, QStringLiteral("xdg-open")))
        return missing(installText(QStringLiteral("xdg-open is not installed."), {QStringLiteral("xdg-utils")}));
    const QString scheme = url.scheme().toLower();
    const bool webPage = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    const bool htmlFile = url.isLocalFile()
                          && (url.path().endsWith(QLatin1String(".html"), Qt::CaseInsensitive)
                              || url.path().endsWith(QLatin1String(".htm"), Qt::CaseInsensitive));
    // For other addresses, a mail address or a PDF file for instance, the xdg-open found above is
    // all that is asked for.
    if (!webPage && !htmlFile)
        return {};
    // A web page is satisfied by a handler for its scheme, such as "x-scheme-handler/https", or by
    // one for "text/html"; a local HTML file only by the latter.
    if ((webPage && has(desktop.hasHandler, QStringLiteral("x-scheme-handler/") + scheme))
        || has(desktop.hasHandler, QStringLiteral("text/html")))
        return {};
    // xdg-open's own fallbacks.
    const QString browser = desktop.browser.split(QLatin1Char(':'), Qt::SkipEmptyParts).value(0);
    // Keeps the program and drops its arguments: from "firefox %s:chromium" the first entry is
    // "firefox %s", and its program "firefox".
    const QString browserProgram = QProcess::splitCommand(browser).value(0);
    if ((!browserProgram.isEmpty() && has(desktop.hasProgram, browserProgram))
        || has(desktop.hasProgram, QStringLiteral("x-www-browser")) || has(desktop.hasProgram, QStringLiteral("www-browser")))
        return {};
    return missing(installText(QStringLiteral("No web browser is installed."),
                               {QStringLiteral("firefox-esr"), QStringLiteral("chromium")}));
}

bool Launcher::launchApplication(const QString& name)
{
    const Command command = commandForApplication(name, UserDefaults::standardUserDefaults());
    // The setting is read at each launch, so a change to it applies without a restart.
    if (command.isEmpty())
        return false;
    if (programStarter())
        return programStarter()(command.program, command.arguments);
    // Detached, so the started program goes on running when this application ends.
    return QProcess::startDetached(command.program, command.arguments);
}

bool Launcher::openUrl(const QUrl& url)
{
    // Tested before the replaceable opener, so neither it nor the desktop is handed an invalid or
    // empty address.
    if (!url.isValid() || url.isEmpty())
        return false;
    if (urlOpener())
        return urlOpener()(url);
    return QDesktopServices::openUrl(url);
}

void Launcher::setProgramStarter(ProgramStarter starter)
{
    programStarter() = std::move(starter);
}

void Launcher::setUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}
