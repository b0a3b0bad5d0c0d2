// The window controller's menus and links: the keys that open the menus, the
// system applications by name, the store page, the manual and the pages on
// the web, each address a user default.

#include "app/TALVENWindowController.h"

#include "app/TALVENRate.h"
#include "platform/Alert.h"
#include "platform/InstalledFiles.h"
#include "platform/Launcher.h"
#include "platform/PlainText.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSaveFile>
#include <QShortcut>
#include <QStandardPaths>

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

void TALVENWindowController::updateApplicationItems()
{
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const Launcher::Desktop desktop = Launcher::Desktop::current();
    const std::pair<QAction*, const char*> items[] = {
        {diskUtilityMenuItem_, "Disk Utility.app"}, {filesMenuItem_, "Finder.app"},
        {systemSettingsMenuItem_, "System Preferences.app"},
    };
    for (const auto& [item, name] : items) {
        if (!item)
            continue;
        const Launcher::Availability tool =
            Launcher::availabilityOfApplication(QString::fromLatin1(name), defaults, desktop);
        item->setEnabled(tool.installed);
        item->setToolTip(tool.installed ? QString() : PlainText::toolTip(tool.missing));
        item->setStatusTip(tool.missing);
        // Menus show the tooltips of their items only when asked to; the
        // menu is looked at again when it opens.
        for (QObject* shownIn : item->associatedObjects()) {
            auto* menu = qobject_cast<QMenu*>(shownIn);
            if (!menu || menu->property("vantoryChecksItems").toBool())
                continue;
            menu->setToolTipsVisible(true);
            menu->setProperty("vantoryChecksItems", true);
            connect(menu, &QMenu::aboutToShow, this, &TALVENWindowController::updateApplicationItems);
        }
    }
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

// Alt and a title's underlined letter open its menu (the titles and items of
// the main interface file carry the "&" mnemonics, and the menu bar, though it
// sits in the drawn title strip, takes them for the whole window); F10 opens
// the first menu, as on GNOME and KDE. In an open menu the arrow keys, the
// items' letters, Return and Escape do the rest.
void TALVENWindowController::setUpMenuKeys()
{
    if (!window_)
        return;
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), window_);
    f10->setObjectName(QStringLiteral("firstMenuShortcut"));
    f10->setContext(Qt::WindowShortcut);
    connect(f10, &QShortcut::activated, this, &TALVENWindowController::openFirstMenu);
}

void TALVENWindowController::openFirstMenu()
{
    QMenuBar* bar = window_ ? window_->findChild<QMenuBar*>() : nullptr;
    if (!bar)
        return;
    for (QAction* title : bar->actions()) {
        QMenu* menu = title->menu();
        if (!menu || !title->isVisible() || !title->isEnabled())
            continue;
        bar->setActiveAction(title);
        for (QAction* item : menu->actions()) {
            if (item->isVisible() && item->isEnabled() && !item->isSeparator()) {
                menu->setActiveAction(item);
                break;
            }
        }
        return;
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
    if (page.isEmpty())
        return;
    const Launcher::Availability browser = Launcher::availabilityOfUrl(page, Launcher::Desktop::current());
    if (!browser.installed) {
        Alert::showMessage(window_, QStringLiteral("The help cannot be shown. %1").arg(browser.missing));
        return;
    }
    if (!Launcher::openUrl(page))
        Alert::showMessage(window_, QStringLiteral("The help cannot be shown: no program could be started to open %1.")
                        .arg(page.toDisplayString()));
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
