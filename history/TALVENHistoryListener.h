// Who hears of changes to the history store: the store reports every added
// and removed record to its listener (the application, which hands the
// report on to the history section). Reports arrive on the thread that
// changed the store, a scanning thread included.
#pragma once

#include <QString>

class TALVENHistoryListener {
public:
    virtual ~TALVENHistoryListener();

    // A record was added.
    virtual void historyStoreUpdated() = 0;
    // The record of that key was removed.
    virtual void reloadHistoryDelete(const QString& key) = 0;
};
