// The history section: for now only its interface file, without behaviour.
// Main thread only; the two reload calls may come from any thread.
#pragma once

#include "platform/ViewController.h"

#include <QString>

class TALVENHistoryViewController : public ViewController {
    Q_OBJECT

public:
    explicit TALVENHistoryViewController(QObject* parent = nullptr);

    // The store changed: list its records again.
    void reloadHistory() {}
    // The record of that key was removed.
    void reloadHistoryDelete(const QString& key) { (void)key; }

public slots:
    void sortClicked() {}
    void deleteAllClicked() {}
    // The scan button: a folder scan, started through the application delegate.
    void scanClicked();
};
