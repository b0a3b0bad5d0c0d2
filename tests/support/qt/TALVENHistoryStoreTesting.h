// Test access to history stores of their own, each read from a given folder
// as the shared store is read from the document directory. Header only: it
// is for the test executables that link the history library.
#pragma once

#include "history/TALVENHistoryStore.h"

#include <QString>

#include <memory>

class TALVENHistoryStoreTesting {
public:
    // `defaults`, when given, holds the records' bookmarks and must outlive the store.
    static std::unique_ptr<TALVENHistoryStore> storeOnFolder(const QString& folder, UserDefaults* defaults = nullptr)
    {
        return std::unique_ptr<TALVENHistoryStore>(
            new TALVENHistoryStore(TALVENHistoryStore::OnFolder{}, folder, defaults));
    }
};
