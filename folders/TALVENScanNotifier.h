// Where the folder sections send word that a scan has ended: the
// application implements it (titling and posting the notification as the
// preferences allow) and hands it to the sections. Called from scanning
// threads.
#pragma once

#include <QString>

class TALVENScanNotifier {
public:
    virtual ~TALVENScanNotifier();

    virtual void showCompletedNotification(const QString& message) = 0;
    virtual void showCanceledNotification(const QString& message) = 0;
};
