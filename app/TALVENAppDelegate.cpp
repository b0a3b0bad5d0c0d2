// The application's delegate: start-up, preferences, notifications, forwarding.

#include "app/TALVENAppDelegate.h"

#include "app/TALVENWindowControllerCalls.h"
#include "platform/SystemVersion.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"

#include <QGuiApplication>

namespace {

// Links the lower folders to the window controller. The constructor loads the preferences and
// version flags, then installs the object in four roles and as the shared delegate. A scan's end
// comes in through the notifier role and goes out as a notification whose userInfo names the
// section and scan; a click brings that userInfo back to didActivateNotification(), which asks the
// window controller for the result. History calls go straight to the same controller and are
// dropped while none is set.
std::atomic<TALVENAppDelegate*> sharedDelegate{nullptr};

} // namespace

TALVENAppDelegate::TALVENAppDelegate(QObject* parent)
    : TALVENAppDelegate(UserDefaults::standardUserDefaults(), UserNotificationCenter::defaultCenter(), parent)
{
}

TALVENAppDelegate::TALVENAppDelegate(UserDefaults& defaults, UserNotificationCenter& center, QObject* parent)
    : QObject(parent)
    , defaults_(defaults)
    , center_(center)
{
    // Without a version to go by, both flags stay false.
    const auto version = SystemVersion::current();
    readPreferences();
    if (version) {
        // Major and minor must both match: 10.8 sets only the second flag, while 10.9 or 11.7 sets
        // neither.
        run10p7Mode_ = version->major() == 10 && version->minor() == 7;
        run10p8Mode_ = version->major() == 10 && version->minor() == 8;
    }
    // Publishing comes after the values are in place, because other threads may read them from
    // here on and the two version flags are plain bools, not atomics.
    sharedDelegate.store(this);
    AppPreferences::install(this);
    TALVENScanNotifier::install(this);
    TALVENHistoryListener::install(this);
    TALVENHistoryRequests::install(this);
}

TALVENAppDelegate::~TALVENAppDelegate()
{
    if (center_.delegate() == this)
        center_.setDelegate(nullptr);
    // Taken off in the reverse order of the installs.
    TALVENHistoryRequests::uninstall(this);
    TALVENHistoryListener::uninstall(this);
    TALVENScanNotifier::uninstall(this);
    AppPreferences::uninstall(this);
    // The exchange needs a variable for the expected value and overwrites it on failure. It clears
    // the link only if this delegate is still the last one made: with A made before B, destroying
    // A leaves B in place.
    TALVENAppDelegate* self = this;
    sharedDelegate.compare_exchange_strong(self, nullptr);
}

TALVENAppDelegate* TALVENAppDelegate::shared()
{
    return sharedDelegate.load();
}

// Each table row refers straight to its atomic member. A key that is missing gets its default both
// in memory and in the user defaults, so a first start stores 4 for largeFilePreference; a stored
// 0 counts as present and is kept.
void TALVENAppDelegate::readPreferences()
{
    struct Preference {
        const char* key;
        int32_t defaultValue;
        std::atomic<int32_t>& value;
    };
    const Preference preferences[] = {
        {"hiddenItemPreference", 0, hiddenItemPreference_},
        {"largeFilePreference", 4, largeFilePreference_},
        {"showNotificationPreference", 1, showNotificationPreference_},
        {"notificationSoundPreference", 1, notificationSoundPreference_},
        {"diskGraphColorPreference", 1, diskGraphColorPreference_},
        {"folderGraphColorPreference", 1, folderGraphColorPreference_},
        {"sizeMeasurePreference", 0, sizeMeasurePreference_},
    };
    for (const Preference& p : preferences) {
        const QString key = QString::fromLatin1(p.key);
        // A stored value is taken as it is, even outside its range; the
        // readers of each preference cope with that.
        if (defaults_.objectForKey(key).isValid()) {
            p.value.store(defaults_.integerForKey(key));
            continue;
        }
        p.value.store(p.defaultValue);
        defaults_.setInteger(p.defaultValue, key);
        defaults_.synchronize();
    }
}

namespace {

// userInfoFor() writes these words and didActivateNotification() compares against them, so both
// ends must share them.
const QString kSectionKey = QStringLiteral("section");
const QString kScanKeyKey = QStringLiteral("scanKey");
const QString kHomeSection = QStringLiteral("home");
const QString kFolderSection = QStringLiteral("folder");

QVariantMap userInfoFor(const TALVENScanNotifier::ScanEnd& scan)
{
    return {{kSectionKey, scan.homeFolder ? kHomeSection : kFolderSection}, {kScanKeyKey, scan.scanKey}};
}

} // namespace

QString TALVENAppDelegate::messageFor(const ScanEnd& scan, bool cancelled)
{
    // One arg() call fills both places in a single pass, so a folder named "a%2" keeps its name
    // instead of having the total put into it.
    return cancelled ? QStringLiteral("%1 \u2014 stopped at %2").arg(scan.folder, scan.total)
                     : QStringLiteral("%1 \u2014 %2").arg(scan.folder, scan.total);
}

void TALVENAppDelegate::showCompletedNotification(const ScanEnd& scan)
{
    showNotification(QStringLiteral("Scan Completed"), messageFor(scan, false), userInfoFor(scan));
}

void TALVENAppDelegate::showCanceledNotification(const ScanEnd& scan)
{
    showNotification(QStringLiteral("Scan Canceled"), messageFor(scan, true), userInfoFor(scan));
}

void TALVENAppDelegate::showNotification(const QString& title, const QString& message, const QVariantMap& userInfo)
{
    // The oldest system never gets a notification, whatever the preferences say.
    if (run10p7Mode_)
        return;
    if (showNotificationPreference() == 0)
        return;
    // Any value but 0 turns the sound on, so a stored 5 acts like 1.
    center_.deliverNotification(UserNotification{title, message, notificationSoundPreference() != 0, userInfo, {}});
}

void TALVENAppDelegate::historyStoreUpdated()
{
    // The pointer is read once, so the test and the call use the same value even if another thread
    // changes the link in between.
    if (auto* controller = windowController())
        controller->historyStoreUpdated();
}

void TALVENAppDelegate::reloadHistoryDelete(const QString& key)
{
    if (auto* controller = windowController())
        controller->reloadHistoryDelete(key);
}

void TALVENAppDelegate::loadHistoryItem(const QString& key)
{
    if (auto* controller = windowController())
        controller->loadHistoryItem(key);
}

void TALVENAppDelegate::compareHistoryItems(const QString& firstKey, const QString& secondKey)
{
    if (auto* controller = windowController())
        controller->compareHistoryItems(firstKey, secondKey);
}

void TALVENAppDelegate::scanClicked()
{
    if (auto* controller = windowController())
        controller->scanClicked();
}

void TALVENAppDelegate::applicationDidFinishLaunching()
{
    center_.setDelegate(this);
    // Closing the main window ends the application, as the delegate answers.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
    if (run10p7Mode_ || run10p8Mode_) {
        if (auto* controller = windowController())
            controller->windowLoaded();
    }
    // Settings that started anew would otherwise bring the home-folder setup
    // back without a word.
    if (defaults_.startedFromUnreadableFile()) {
        if (auto* controller = windowController())
            controller->settingsFileUnreadable(defaults_.unreadableFilePath());
    }
}

bool TALVENAppDelegate::shouldPresentNotification(UserNotificationCenter&, const UserNotification&)
{
    // Shown even while the application is in front.
    return true;
}

void TALVENAppDelegate::didActivateNotification(UserNotificationCenter&, const UserNotification& notification)
{
    const QString section = notification.userInfo.value(kSectionKey).toString();
    // A notification sent with the default empty userInfo has no section, so a click on it ends
    // here.
    if (section != kHomeSection && section != kFolderSection)
        return;
    if (auto* controller = windowController())
        controller->showScanResult(section == kHomeSection, notification.userInfo.value(kScanKeyKey).toString(),
                                   notification.activationToken);
}
