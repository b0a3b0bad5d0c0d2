// Turns a result made elsewhere into a history record: an export of ncdu -o
// or gdu -o (plain or gzip), or a stored result of vantory-scan --archive
// (also piped from another machine: ssh HOST vantory-scan --archive - /srv).
// The tree is stored as the new record's result file, so it loads like any
// other; the record carries the machine the result names, unless that is
// this one. Any thread (the window runs it off the main thread); the store
// is not touched: the caller adds the record.
#pragma once

#include <QString>

#include <memory>

#include "history/TALVENHistoryItem.h"

class TALVENHistoryImporter {
public:
    struct Result {
        std::shared_ptr<TALVENHistoryItem> record; // null when the import failed
        QString error;                             // why, naming the file and the place in it
    };

    // Reads `file` and writes its tree to the new record's result file in
    // `resultFolder`. `localHost` is this machine's name.
    static Result importFile(const QString& file, const QString& resultFolder, const QString& localHost);
    // This machine's name, as vantory-scan records it.
    static QString localHostName();
};
