// The system applications by their old names: settings first, split like a
// command line without a shell, then the desktop's defaults.

#include "platform/Launcher.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks how Launcher turns an old application name into a command line, what it reports when a
// program is missing, and when a launch or an address is refused before anything starts. The
// fixture gives a test its own settings file in a temporary folder, so one test's settings cannot
// leak into another. Table-driven suites store a setting or describe a desktop and compare
// Launcher's answer with the row. Some tests swap PATH or XDG_CURRENT_DESKTOP, others pass in a
// described desktop or install a process-wide starter or opener, and what they change for the
// whole process has to be undone before they end.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test dereferences
        // defaults_ while it is still null.
        ASSERT_TRUE(folder_.isValid());
        defaults_ = std::make_unique<UserDefaults>(folder_.filePath(QStringLiteral("launcher.conf")));
    }
    // Declared before defaults_, so it is destroyed after it: the settings object is gone before
    // its folder is deleted.
    QTemporaryDir folder_;
    std::unique_ptr<UserDefaults> defaults_;
};

// One row: the setting text stored for an application and the command it has to become.
struct SettingCase {
    const char* name;
    const char* application;
    const char* setting;
    QStringList command;   // program, then arguments
};

// LauncherTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class LauncherSettingTest : public LauncherTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(LauncherSettingTest, aSettingIsSplitLikeACommandLine)
{
    const SettingCase& c = GetParam();
    // The key comes from Launcher itself, so the rows name applications and not settings keys. An
    // empty key would mean an unknown application, and the check after it stops the test before
    // anything is stored under no name.
    const QString key = Launcher::settingKeyForApplication(QString::fromLatin1(c.application));
    ASSERT_FALSE(key.isEmpty());
    defaults_->setObject(QString::fromUtf8(c.setting), key);
    const Launcher::Command command = Launcher::commandForApplication(QString::fromLatin1(c.application), *defaults_);
    // Program and arguments are joined into one list so that a single comparison covers both. For
    // the Quoted row the text kcmshell6 "a b" c becomes three entries, kcmshell6, a b and c: the
    // quotes go and the space between them stays.
    EXPECT_EQ(QStringList{command.program} + command.arguments, c.command);
}

// The row names become part of the test names, where gtest accepts only letters, digits and
// underscores and wants no duplicates. The last row asks for Finder without .app, so both
// spellings have to lead to the same setting.
INSTANTIATE_TEST_SUITE_P(
    Settings, LauncherSettingTest,
    ::testing::Values(
        SettingCase{"Plain", "Disk Utility.app", "gparted", {"gparted"}},
        SettingCase{"Arguments", "Finder.app", "dolphin --new-window /srv", {"dolphin", "--new-window", "/srv"}},
        SettingCase{"Quoted", "System Preferences.app", "kcmshell6 \"a b\" c", {"kcmshell6", "a b", "c"}},
        // No shell: its characters are plain arguments.
        SettingCase{"ShellCharacters", "Disk Utility.app", "disks; rm -rf ~ $(x) | y", {"disks;", "rm", "-rf", "~", "$(x)", "|", "y"}},
        SettingCase{"WithoutSuffix", "Finder", "thunar", {"thunar"}}),
    [](const ::testing::TestParamInfo<SettingCase>& info) { return std::string(info.param.name); });

TEST_F(LauncherTest, withoutASettingTheDesktopsDefaultsAreUsed)
{
    // Nothing has been stored yet, so this is the fallback: xdg-open with the home folder as its
    // one argument.
    const Launcher::Command finder = Launcher::commandForApplication(QStringLiteral("Finder.app"), *defaults_);
    EXPECT_EQ(finder.program, QStringLiteral("xdg-open"));
    EXPECT_EQ(finder.arguments, QStringList{QDir::homePath()});
    // Which tool is picked for these two depends on the machine running the test, so only the
    // shape is checked: some program, and no arguments.
    for (const char* name : {"Disk Utility.app", "System Preferences.app"}) {
        const Launcher::Command command = Launcher::commandForApplication(QString::fromLatin1(name), *defaults_);
        EXPECT_FALSE(command.isEmpty()) << name;
        EXPECT_TRUE(command.arguments.isEmpty()) << name;
    }
    // Blank text is no setting.
    defaults_->setObject(QStringLiteral("   "), QStringLiteral("fileManagerCommand"));
    EXPECT_EQ(Launcher::commandForApplication(QStringLiteral("Finder.app"), *defaults_).program, QStringLiteral("xdg-open"));
}

// Programs that "are installed": executables in a folder of their own that
// stands in for PATH while the test runs.
class InstalledPrograms {
public:
    // The old PATH is saved in the initialiser list, before the body replaces it.
    explicit InstalledPrograms(const QStringList& programs)
        : oldPath_(qgetenv("PATH"))
    {
        for (const QString& program : programs) {
            QFile file(folder_.filePath(program));
            file.open(QIODevice::WriteOnly);
            file.write("#!/bin/sh\n");
            // The execute bit is what makes the file count as an installed program; its content is
            // never run here.
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // PATH is replaced, not extended, so tools that are really installed on the machine cannot
        // influence the result.
        qputenv("PATH", QFile::encodeName(folder_.path()));
    }
    // Puts PATH back when the object goes, so it must be a named local that lives as long as the
    // test; a temporary would restore PATH at the end of its own statement.
    ~InstalledPrograms() { qputenv("PATH", oldPath_); }

private:
    QTemporaryDir folder_;
    QByteArray oldPath_;
};

// One row: a desktop name, the tools on the PATH, and the programs expected for Disk Utility and
// System Preferences.
struct DesktopCase {
    const char* name;
    const char* currentDesktop;   // XDG_CURRENT_DESKTOP
    QStringList installed;
    const char* disks;
    const char* settings;
};

// With every candidate present, the choice depends on the desktop's name alone. Rows that test the
// fallbacks list a shorter set of their own.
const QStringList kEveryTool = {
    QStringLiteral("gnome-disks"), QStringLiteral("partitionmanager"), QStringLiteral("gparted"),
    QStringLiteral("gnome-control-center"), QStringLiteral("systemsettings"), QStringLiteral("systemsettings5"),
    QStringLiteral("xfce4-settings-manager"), QStringLiteral("cinnamon-settings"),
    QStringLiteral("mate-control-center"), QStringLiteral("lxqt-config")};

class LauncherDesktopTest : public LauncherTest, public ::testing::WithParamInterface<DesktopCase> {};

// The running desktop's own tools come first where it has them and they are
// installed; then the fixed order; a setting wins over both.
TEST_P(LauncherDesktopTest, theDefaultsFollowTheRunningDesktop)
{
    const DesktopCase& c = GetParam();
    const InstalledPrograms installed(c.installed);
    const QString desktop = QString::fromLatin1(c.currentDesktop);
    // This form takes the desktop as an argument and no defaults, so neither the settings nor
    // XDG_CURRENT_DESKTOP has a part in the answer.
    EXPECT_EQ(Launcher::defaultCommandForApplication(QStringLiteral("Disk Utility.app"), desktop).program,
              QString::fromLatin1(c.disks));
    EXPECT_EQ(Launcher::defaultCommandForApplication(QStringLiteral("System Preferences.app"), desktop).program,
              QString::fromLatin1(c.settings));

    // The same through the environment, and the settings keys still win.
    const QByteArray oldDesktop = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("XDG_CURRENT_DESKTOP", c.currentDesktop);
    EXPECT_EQ(Launcher::commandForApplication(QStringLiteral("Disk Utility.app"), *defaults_).program,
              QString::fromLatin1(c.disks));
    // my-settings is in no row's list of installed tools, yet it is returned: a setting is taken
    // as it stands, without checking that its program exists.
    defaults_->setObject(QStringLiteral("my-settings --all"), QStringLiteral("systemSettingsCommand"));
    EXPECT_EQ(Launcher::commandForApplication(QStringLiteral("System Preferences.app"), *defaults_).program,
              QStringLiteral("my-settings"));
    // The checks above are all non-fatal, so this line is reached even when one of them fails and
    // the variable does not stay changed for later tests.
    qputenv("XDG_CURRENT_DESKTOP", oldDesktop);
}

// KdeOlderSettings shows the order at work: partitionmanager is absent, so disks fall back to
// gnome-disks, while systemsettings5 still beats the installed gnome-control-center because it is
// KDE's own. UbuntuGnome has a colon-separated list in which GNOME is the second entry, and
// LowerCase shows that case does not matter.
INSTANTIATE_TEST_SUITE_P(
    Desktops, LauncherDesktopTest,
    ::testing::Values(
        DesktopCase{"Gnome", "GNOME", kEveryTool, "gnome-disks", "gnome-control-center"},
        DesktopCase{"UbuntuGnome", "ubuntu:GNOME", kEveryTool, "gnome-disks", "gnome-control-center"},
        DesktopCase{"Kde", "KDE", kEveryTool, "partitionmanager", "systemsettings"},
        DesktopCase{"KdeOlderSettings", "KDE", {"gnome-disks", "systemsettings5", "gnome-control-center"},
                    "gnome-disks", "systemsettings5"},
        DesktopCase{"Xfce", "XFCE", kEveryTool, "gnome-disks", "xfce4-settings-manager"},
        DesktopCase{"Cinnamon", "X-Cinnamon", kEveryTool, "gnome-disks", "cinnamon-settings"},
        DesktopCase{"Mate", "MATE", kEveryTool, "gnome-disks", "mate-control-center"},
        DesktopCase{"Lxqt", "LXQt", kEveryTool, "gnome-disks", "lxqt-config"},
        DesktopCase{"LowerCase", "kde", kEveryTool, "partitionmanager", "systemsettings"},
        DesktopCase{"NoDesktop", "", kEveryTool, "gnome-disks", "gnome-control-center"},
        DesktopCase{"OtherDesktopFixedOrder", "Sway", {"gparted", "lxqt-config", "cinnamon-settings"}, "gparted",
                    "cinnamon-settings"},
        DesktopCase{"DesktopsToolMissing", "XFCE", {"partitionmanager", "systemsettings"}, "partitionmanager",
                    "systemsettings"},
        // Nothing installed: the first candidate, so the launch fails quietly.
        DesktopCase{"NothingInstalled", "KDE", {}, "partitionmanager", "systemsettings"}),
    [](const ::testing::TestParamInfo<DesktopCase>& info) { return std::string(info.param.name); });

// One row: an application, an optional setting, the desktop as Launcher is to see it, and the
// verdict.
struct AvailabilityCase {
    const char* name;
    const char* application;
    const char* setting;          // nullptr: none
    const char* currentDesktop;
    QStringList programs;         // on the PATH
    QStringList handlers;         // MIME types some application opens
    bool installed;
    // Looked for as a substring, so a row may hold just the part of the message that distinguishes
    // it.
    const char* says;             // part of the text when not installed
};

class LauncherAvailabilityTest : public LauncherTest, public ::testing::WithParamInterface<AvailabilityCase> {};

// Whether Go's items and the Disk Utility button can do anything, and if not
// what the user is told to install.
TEST_P(LauncherAvailabilityTest, saysWhatIsMissingAndWhatToInstall)
{
    const AvailabilityCase& c = GetParam();
    const QString key = Launcher::settingKeyForApplication(QString::fromLatin1(c.application));
    // Without a setting the key stays unset, and the choice is left to the desktop's defaults.
    if (c.setting)
        defaults_->setObject(QString::fromUtf8(c.setting), key);
    // The desktop is described by hand: the two functions answer from the row's lists, so neither
    // PATH nor the MIME database of the machine is consulted and no environment variable has to be
    // changed.
    Launcher::Desktop desktop;
    desktop.currentDesktop = QString::fromLatin1(c.currentDesktop);
    desktop.hasProgram = [&](const QString& program) { return c.programs.contains(program); };
    desktop.hasHandler = [&](const QString& type) { return c.handlers.contains(type); };
    const Launcher::Availability got =
        Launcher::availabilityOfApplication(QString::fromLatin1(c.application), *defaults_, desktop);
    EXPECT_EQ(got.installed, c.installed);
    // An installed application must come with no message at all, since the text is there to tell
    // the user what to install.
    if (c.installed)
        EXPECT_TRUE(got.missing.isEmpty()) << got.missing.toStdString();
    else
        EXPECT_TRUE(got.missing.contains(QString::fromUtf8(c.says))) << got.missing.toStdString();
}

// The messages list packages, not programs: gnome-disks is missing, but gnome-disk-utility is what
// gets installed. In SetProgramMissing gnome-disks is present and still does not help, because the
// setting wins; the message names only the first word of my-disks --all. FilesSetToAProgram needs
// neither xdg-open nor a folder handler, since the set program is started directly.
INSTANTIATE_TEST_SUITE_P(
    Tools, LauncherAvailabilityTest,
    ::testing::Values(
        AvailabilityCase{"DisksInstalled", "Disk Utility.app", nullptr, "GNOME", {"gparted"}, {}, true, ""},
        AvailabilityCase{"NoDisksOnGnome", "Disk Utility.app", nullptr, "GNOME", {}, {}, false,
                         "No disk utility is installed.\nInstall one of these packages:\n"
                         "gnome-disk-utility, partitionmanager, gparted"},
        AvailabilityCase{"NoDisksOnKdeNamesKdesFirst", "Disk Utility.app", nullptr, "KDE", {}, {}, false,
                         "partitionmanager, gnome-disk-utility, gparted"},
        AvailabilityCase{"NoSettingsOnXfce", "System Preferences.app", nullptr, "XFCE", {"gnome-disks"}, {}, false,
                         "No settings application is installed.\nInstall one of these packages:\n"
                         "xfce4-settings, gnome-control-center,\nsystemsettings, mate-control-center, cinnamon,\n"
                         "lxqt-config"},
        AvailabilityCase{"SettingsInstalled", "System Preferences.app", nullptr, "KDE", {"systemsettings5"}, {}, true, ""},
        AvailabilityCase{"SetProgramMissing", "Disk Utility.app", "my-disks --all", "GNOME", {"gnome-disks"}, {}, false,
                         "\u201cmy-disks\u201d, set in diskUtilityCommand,\nis not installed."},
        AvailabilityCase{"SetProgramThere", "Disk Utility.app", "my-disks --all", "GNOME", {"my-disks"}, {}, true, ""},
        AvailabilityCase{"FilesWithoutXdgOpen", "Finder.app", nullptr, "", {}, {"inode/directory"}, false,
                         "xdg-open is not installed.\nInstall the package:\nxdg-utils"},
        AvailabilityCase{"FilesWithoutAFileManager", "Finder.app", nullptr, "", {"xdg-open"}, {"text/html"}, false,
                         "No file manager is installed"},
        AvailabilityCase{"FilesInstalled", "Finder.app", nullptr, "", {"xdg-open"}, {"inode/directory"}, true, ""},
        AvailabilityCase{"FilesSetToAProgram", "Finder.app", "thunar", "", {"thunar"}, {}, true, ""},
        AvailabilityCase{"UnknownApplication", "Terminal.app", nullptr, "", {"xdg-open"}, {}, false, "No application"}),
    [](const ::testing::TestParamInfo<AvailabilityCase>& info) { return std::string(info.param.name); });

TEST_F(LauncherTest, anAddressNeedsXdgOpenAndAWebPageABrowser)
{
    // One row: an address, what is installed, and whether opening it can work.
    struct Case {
        const char* name;
        const char* url;
        QStringList programs;
        QStringList handlers;
        const char* browserVariable;
        bool installed;
        const char* says;
    };
    // xdg-open is required in every row that succeeds, even where a browser or a handler exists. A
    // local manual page is satisfied by a text/html handler, a web page by a handler for its
    // scheme, by x-www-browser or by $BROWSER; the store page asks for no browser.
    const Case cases[] = {
        {"manual with an html handler", "file:///usr/share/vantory/manual/index.html", {"xdg-open"}, {"text/html"}, "", true, ""},
        {"manual without a browser", "file:///usr/share/vantory/manual/index.html", {"xdg-open"}, {"inode/directory"}, "",
         false, "No web browser is installed.\nInstall one of these packages:\nfirefox-esr, chromium"},
        {"web page with a scheme handler", "https://help.example.org/", {"xdg-open"}, {"x-scheme-handler/https"}, "", true, ""},
        {"web page through x-www-browser", "https://help.example.org/", {"xdg-open", "x-www-browser"}, {}, "", true, ""},
        {"web page through $BROWSER", "http://help.example.org/", {"xdg-open", "lynx"}, {}, "lynx -force:w3m", true, ""},
        {"$BROWSER naming nothing installed", "http://help.example.org/", {"xdg-open"}, {}, "lynx", false, "No web browser"},
        {"no xdg-open", "https://help.example.org/", {"x-www-browser"}, {"x-scheme-handler/https"}, "", false, "xdg-utils"},
        {"store page needs only xdg-open", "appstream:org.vantory.Vantory", {"xdg-open"}, {}, "", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Launcher::Desktop desktop;
        // For the value lynx -force:w3m the row's programs hold just lynx, so the command must be
        // cut at its first word before it is looked up.
        desktop.browser = QString::fromLatin1(c.browserVariable);
        desktop.hasProgram = [&](const QString& program) { return c.programs.contains(program); };
        desktop.hasHandler = [&](const QString& type) { return c.handlers.contains(type); };
        const Launcher::Availability got = Launcher::availabilityOfUrl(QUrl(QString::fromLatin1(c.url)), desktop);
        EXPECT_EQ(got.installed, c.installed);
        EXPECT_TRUE(got.missing.contains(QString::fromLatin1(c.says))) << got.missing.toStdString();
    }
}

TEST_F(LauncherTest, anUnknownApplicationStartsNothing)
{
    EXPECT_TRUE(Launcher::settingKeyForApplication(QStringLiteral("Terminal.app")).isEmpty());
    EXPECT_TRUE(Launcher::commandForApplication(QStringLiteral("Terminal.app"), *defaults_).isEmpty());
    int started = 0;
    // The starter counts its calls and reports success, so no real program runs. It holds a
    // reference to the local counter.
    Launcher::setProgramStarter([&](const QString&, const QStringList&) { return ++started > 0; });
    EXPECT_FALSE(Launcher::launchApplication(QStringLiteral("Terminal.app")));
    EXPECT_TRUE(Launcher::launchApplication(QStringLiteral("Finder.app")));
    // The starter is shared by the whole process and refers to a local variable, so it has to be
    // removed before the test returns.
    Launcher::setProgramStarter({});
    // One call for two launches: Terminal.app was turned away before the starter was reached, and
    // Finder.app went through.
    EXPECT_EQ(started, 1);
}

TEST_F(LauncherTest, aProgramThatIsNotThereFailsQuietly)
{
    // launchApplication takes no defaults object, so the setting goes into the standard user
    // defaults and not into the fixture's file. It is removed again below, because later tests in
    // the process share them.
    UserDefaults& standard = UserDefaults::standardUserDefaults();
    standard.setObject(QStringLiteral("/nonexistent/vantory-no-such-program --x"), QStringLiteral("diskUtilityCommand"));
    // No starter is installed here, so this is a real attempt to start a program, which has to
    // come back as false.
    EXPECT_FALSE(Launcher::launchApplication(QStringLiteral("Disk Utility.app")));
    standard.removeObjectForKey(QStringLiteral("diskUtilityCommand"));
}

TEST_F(LauncherTest, emptyAndInvalidAddressesOpenNothing)
{
    int opened = 0;
    // Counts the addresses that get as far as being opened, and keeps a real browser from
    // starting.
    Launcher::setUrlOpener([&](const QUrl&) { return ++opened > 0; });
    EXPECT_FALSE(Launcher::openUrl(QUrl()));
    // The opening bracket announces an IPv6 address and is never closed, so QUrl treats the
    // address as invalid.
    EXPECT_FALSE(Launcher::openUrl(QUrl(QStringLiteral("http://[broken"))));
    EXPECT_TRUE(Launcher::openUrl(QUrl(QStringLiteral("appstream://org.vantory.Vantory"))));
    // Removed before the counter it refers to goes out of scope.
    Launcher::setUrlOpener({});
    EXPECT_EQ(opened, 1);
}

} // namespace
