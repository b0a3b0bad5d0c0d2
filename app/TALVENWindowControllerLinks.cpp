// The window controller's links: the system applications by name, the store
// page, the manual and the pages on the web, each address a user default.

#include "app/TALVENWindowController.h"

#include "app/TALVENRate.h"
#include "platform/InstalledFiles.h"
#include "platform/Launcher.h"
#include "platform/UserDefaults.h"

#include "VantoryBuildInfo.h"

namespace {

struct Link {
    const char* key;
    const char* defaultAddress;
};

// The built-in addresses. The project has no pages of its own on these
// sites yet, so they start empty and their menu items are hidden until an
// address is set; the help page falls back to the installed manual.
constexpr Link kLinks[] = {
    {"helpURL", ""},
    {"websiteURL", ""},
    {"supportURL", ""},
    {"facebookURL", ""},
    {"twitterURL", ""},
    {"googlePlusURL", ""},
};

} // namespace

QString TALVENWindowController::linkAddress(const QString& key, const UserDefaults& defaults)
{
    const QString stored = defaults.stringForKey(key);
    if (!stored.isNull())
        return stored.trimmed();
    for (const Link& link : kLinks) {
        if (key == QLatin1String(link.key))
            return QString::fromUtf8(link.defaultAddress);
    }
    return QString();
}

QString TALVENWindowController::appStoreIdentifier(const UserDefaults& defaults)
{
    const QString stored = defaults.stringForKey(QStringLiteral("appStoreIdentifier")).trimmed();
    return stored.isEmpty() ? QStringLiteral(VANTORY_APP_ID) : stored;
}

QUrl TALVENWindowController::helpPageUrl(const UserDefaults& defaults)
{
    const QString address = linkAddress(QStringLiteral("helpURL"), defaults);
    if (!address.isEmpty())
        return QUrl::fromUserInput(address);

    // The manual installed with the program; without it nothing opens.
    QString why;
    const QString manual = InstalledFiles::manualIndex(&why);
    if (manual.isEmpty()) {
        qWarning("%s: no help to open: %s", VANTORY_APP_NAME, qPrintable(why));
        return QUrl();
    }
    return QUrl::fromLocalFile(manual);
}

void TALVENWindowController::hideEmptyLinks()
{
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const std::pair<QAction*, const char*> items[] = {
        {websiteMenuItem_, "websiteURL"}, {supportMenuItem_, "supportURL"}, {facebookMenuItem_, "facebookURL"},
        {twitterMenuItem_, "twitterURL"}, {googleMenuItem_, "googlePlusURL"},
    };
    for (const auto& [item, key] : items) {
        if (item)
            item->setVisible(!linkAddress(QString::fromLatin1(key), defaults).isEmpty());
    }
}

void TALVENWindowController::openLink(const QString& key)
{
    const QString address = linkAddress(key, UserDefaults::standardUserDefaults());
    if (!address.isEmpty())
        Launcher::openUrl(QUrl::fromUserInput(address));
}

void TALVENWindowController::openDiskUtility()
{
    Launcher::launchApplication(QStringLiteral("Disk Utility.app"));
}

void TALVENWindowController::openFinder()
{
    Launcher::launchApplication(QStringLiteral("Finder.app"));
}

void TALVENWindowController::openSystemPreferences()
{
    Launcher::launchApplication(QStringLiteral("System Preferences.app"));
}

void TALVENWindowController::openInAppStore()
{
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    Launcher::openUrl(TALVENRate::storePageUrl(appStoreIdentifier(defaults), defaults));
}

void TALVENWindowController::openWebHelp()
{
    const QUrl page = helpPageUrl(UserDefaults::standardUserDefaults());
    if (!page.isEmpty())
        Launcher::openUrl(page);
}

void TALVENWindowController::openUrlWebsite()
{
    openLink(QStringLiteral("websiteURL"));
}

void TALVENWindowController::openUrlFacebook()
{
    openLink(QStringLiteral("facebookURL"));
}

void TALVENWindowController::openUrlTwitter()
{
    openLink(QStringLiteral("twitterURL"));
}

void TALVENWindowController::googleClicked()
{
    openLink(QStringLiteral("googlePlusURL"));
}

void TALVENWindowController::supportClicked()
{
    openLink(QStringLiteral("supportURL"));
}
