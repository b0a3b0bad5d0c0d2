// Where the folder sections send word that a scan has ended: the
// application implements it (titling and posting the notification as the
// preferences allow) and installs one at start-up. Called from scanning
// threads.
#pragma once

#include <QString>

class TALVENScanNotifier {
public:
    virtual ~TALVENScanNotifier();

    virtual void showCompletedNotification(const QString& message) = 0;
    virtual void showCanceledNotification(const QString& message) = 0;

    // The installed notifier, or nullptr: then nothing is posted.
    static TALVENScanNotifier* current();
    // Installs `notifier` (not owned) in place of any other.
    static void install(TALVENScanNotifier* notifier);
    // Removes `notifier` when it is the one installed; nothing otherwise.
    static void uninstall(TALVENScanNotifier* notifier);
};
