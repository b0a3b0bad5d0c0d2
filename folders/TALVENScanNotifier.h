// Where the folder sections send word that a scan has ended: the
// application implements it (titling and posting the notification as the
// preferences allow) and installs one at start-up. Called from scanning
// threads.
#pragma once

#include "platform/Installed.h"

#include <QString>

class TALVENScanNotifier : public Installed<TALVENScanNotifier> {
public:
    // One scan's end: what the notification names, and where a click on it
    // leads back to.
    struct ScanEnd {
        QString folder;           // the scanned folder's path, as shown
        QString total;            // its total as text; what was counted, when cancelled
        QString scanKey;          // the record of a completed folder scan; empty otherwise
        bool homeFolder = false;  // the home-folder section's scan
    };

    virtual ~TALVENScanNotifier();

    virtual void showCompletedNotification(const ScanEnd& scan) = 0;
    virtual void showCanceledNotification(const ScanEnd& scan) = 0;

    // With none installed (current() is nullptr) nothing is posted.
};
