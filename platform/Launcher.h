// Starts the desktop's own applications and opens addresses in other
// applications. The system applications are looked up by their old names
// ("Disk Utility.app", "Finder.app", "System Preferences.app") in the user
// defaults, with defaults found on this desktop. Main thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class UserDefaults;

class Launcher {
public:
    // A program and its arguments, started without a shell.
    struct Command {
        QString program;
        QStringList arguments;
        bool isEmpty() const { return program.isEmpty(); }
    };

    // The user-defaults key that may hold the command line for an
    // application name: "diskUtilityCommand", "fileManagerCommand",
    // "systemSettingsCommand"; empty for a name we do not know.
    static QString settingKeyForApplication(const QString& name);
    // The command for an application name: the setting when it holds text
    // (split like a command line, double quotes grouping words, never through a shell),
    // else the desktop's default; empty for an unknown name.
    static Command commandForApplication(const QString& name, const UserDefaults& defaults);
    // The default for the running desktop (XDG_CURRENT_DESKTOP).
    static Command defaultCommandForApplication(const QString& name);
    // The default on the desktop named by `currentDesktop` (a list such as
    // "ubuntu:GNOME"): the first installed of candidateProgramsForApplication(),
    // the first candidate when none is; for "Finder.app" the file manager on
    // the home folder.
    static Command defaultCommandForApplication(const QString& name, const QString& currentDesktop);
    // For "Disk Utility.app" and "System Preferences.app": the tools of the
    // desktops named in `currentDesktop` (GNOME, KDE, XFCE, Cinnamon, MATE,
    // LXQt, in the list's order, where a desktop has such a tool), then the
    // fixed order: gnome-disks, partitionmanager, gparted; gnome-control-center,
    // systemsettings, xfce4-settings-manager, mate-control-center,
    // cinnamon-settings, lxqt-config. Empty for any other name.
    static QStringList candidateProgramsForApplication(const QString& name, const QString& currentDesktop);
    // The desktop names of an XDG_CURRENT_DESKTOP value, upper case, without
    // an "X-" mark, in order and each once.
    static QStringList desktopNames(const QString& currentDesktop);

    // What the availability checks look at; current() is this desktop: its
    // XDG_CURRENT_DESKTOP and BROWSER, the programs on the PATH (or at a
    // given path) and the applications MimeHandlers finds.
    struct Desktop {
        QString currentDesktop;
        QString browser;  // $BROWSER: browser commands separated by ":"
        // An unset one answers false.
        std::function<bool(const QString& program)> hasProgram;
        std::function<bool(const QString& mimeType)> hasHandler;
        static Desktop current();
    };
    // Whether something can be opened here; when not, `missing` says what
    // is missing and what to install, for a tooltip or a message.
    struct Availability {
        bool installed = true;
        QString missing;
    };
    // For an application name: its setting's program when the setting holds
    // one; else for "Disk Utility.app" and "System Preferences.app" one of
    // the candidates, and for "Finder.app" xdg-open with an application for
    // folders. An unknown name is not installed.
    static Availability availabilityOfApplication(const QString& name, const UserDefaults& defaults,
                                                  const Desktop& desktop);
    // For an address handed to openUrl(): web pages and local HTML files
    // need xdg-open and a browser (an application for the address's scheme
    // or for text/html, $BROWSER, x-www-browser or www-browser); other
    // addresses need xdg-open.
    static Availability availabilityOfUrl(const QUrl& url, const Desktop& desktop);

    // Starts the application detached; false when it could not be started.
    // Callers that report nothing may ignore the answer.
    static bool launchApplication(const QString& name);
    // Hands the address to the desktop (browser, software centre, viewer).
    static bool openUrl(const QUrl& url);

    // What actually starts programs and opens addresses; tests put recorders
    // here. An empty function puts back the real one.
    using ProgramStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
    using UrlOpener = std::function<bool(const QUrl& url)>;
    static void setProgramStarter(ProgramStarter starter);
    static void setUrlOpener(UrlOpener opener);
};
