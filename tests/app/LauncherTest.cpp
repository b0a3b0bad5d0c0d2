// The system applications by their old names: settings first, split like a
// command line without a shell, then the desktop's defaults.

#include "platform/Launcher.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        defaults_ = std::make_unique<UserDefaults>(folder_.filePath(QStringLiteral("launcher.conf")));
    }
    QTemporaryDir folder_;
    std::unique_ptr<UserDefaults> defaults_;
};

struct SettingCase {
    const char* name;
    const char* application;
    const char* setting;
    QStringList command;   // program, then arguments
};

class LauncherSettingTest : public LauncherTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(LauncherSettingTest, aSettingIsSplitLikeACommandLine)
{
    const SettingCase& c = GetParam();
    const QString key = Launcher::settingKeyForApplication(QString::fromLatin1(c.application));
    ASSERT_FALSE(key.isEmpty());
    defaults_->setObject(QString::fromUtf8(c.setting), key);
    const Launcher::Command command = Launcher::commandForApplication(QString::fromLatin1(c.application), *defaults_);
    EXPECT_EQ(QStringList{command.program} + command.arguments, c.command);
}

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
    const Launcher::Command finder = Launcher::commandForApplication(QStringLiteral("Finder.app"), *defaults_);
    EXPECT_EQ(finder.program, QStringLiteral("xdg-open"));
    EXPECT_EQ(finder.arguments, QStringList{QDir::homePath()});
    for (const char* name : {"Disk Utility.app", "System Preferences.app"}) {
        const Launcher::Command command = Launcher::commandForApplication(QString::fromLatin1(name), *defaults_);
        EXPECT_FALSE(command.isEmpty()) << name;
        EXPECT_TRUE(command.arguments.isEmpty()) << name;
    }
    // Blank text is no setting.
    defaults_->setObject(QStringLiteral("   "), QStringLiteral("fileManagerCommand"));
    EXPECT_EQ(Launcher::commandForApplication(QStringLiteral("Finder.app"), *defaults_).program, QStringLiteral("xdg-open"));
}

TEST_F(LauncherTest, anUnknownApplicationStartsNothing)
{
    EXPECT_TRUE(Launcher::settingKeyForApplication(QStringLiteral("Terminal.app")).isEmpty());
    EXPECT_TRUE(Launcher::commandForApplication(QStringLiteral("Terminal.app"), *defaults_).isEmpty());
    int started = 0;
    Launcher::setProgramStarter([&](const QString&, const QStringList&) { return ++started > 0; });
    EXPECT_FALSE(Launcher::launchApplication(QStringLiteral("Terminal.app")));
    EXPECT_TRUE(Launcher::launchApplication(QStringLiteral("Finder.app")));
    Launcher::setProgramStarter({});
    EXPECT_EQ(started, 1);
}

TEST_F(LauncherTest, aProgramThatIsNotThereFailsQuietly)
{
    UserDefaults& standard = UserDefaults::standardUserDefaults();
    standard.setObject(QStringLiteral("/nonexistent/vantory-no-such-program --x"), QStringLiteral("diskUtilityCommand"));
    EXPECT_FALSE(Launcher::launchApplication(QStringLiteral("Disk Utility.app")));
    standard.removeObjectForKey(QStringLiteral("diskUtilityCommand"));
}

TEST_F(LauncherTest, emptyAndInvalidAddressesOpenNothing)
{
    int opened = 0;
    Launcher::setUrlOpener([&](const QUrl&) { return ++opened > 0; });
    EXPECT_FALSE(Launcher::openUrl(QUrl()));
    EXPECT_FALSE(Launcher::openUrl(QUrl(QStringLiteral("http://[broken"))));
    EXPECT_TRUE(Launcher::openUrl(QUrl(QStringLiteral("appstream://org.vantory.Vantory"))));
    Launcher::setUrlOpener({});
    EXPECT_EQ(opened, 1);
}

} // namespace
