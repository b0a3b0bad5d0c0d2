// Who hears of changes to the history store: the store reports every added
// and removed record to the installed listener (the application, which
// hands the report on to the history section). Reports arrive on the thread
// that changed the store, a scanning thread included.
#pragma once

#include "platform/Installed.h"

#include <QString>

class TALVENHistoryListener : public Installed<TALVENHistoryListener> {
public:
    virtual ~TALVENHistoryListener();

    // A record was added.
    virtual void historyStoreUpdated() = 0;
    // The record of that key was removed.
    virtual void reloadHistoryDelete(const QString& key) = 0;

    // With none installed (current() is nullptr) reports go nowhere.
};
