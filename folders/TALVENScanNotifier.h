// Where the folder sections send word that a scan has ended: the
// application implements it (titling and posting the notification as the
// preferences allow) and installs one at start-up. Called from scanning
// threads.
#pragma once

#include "platform/Installed.h"

#include <QString>

class TALVENScanNotifier : public Installed<TALVENScanNotifier> {
public:
    virtual ~TALVENScanNotifier();

    virtual void showCompletedNotification(const QString& message) = 0;
    virtual void showCanceledNotification(const QString& message) = 0;

    // With none installed (current() is nullptr) nothing is posted.
};
