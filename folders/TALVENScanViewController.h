// The folder-scan section: for now only its interface file, without behaviour,
// and the calls the main window makes on it.
// Main thread only; isScanRunningNow() may be read from any thread.
#pragma once

#include "platform/ViewController.h"

#include <QString>

#include <atomic>

class TALVENScanViewController : public ViewController {
    Q_OBJECT

public:
    explicit TALVENScanViewController(QObject* parent = nullptr);

    // True while a folder scan runs.
    bool isScanRunningNow() const { return isScanRunningNow_.load(); }
    // Shows the recorded scan of that key.
    void loadHistoryItem(const QString& key) { (void)key; }
    // Rebuilds the rows of the level on screen.
    void refreshTable() {}

public slots:
    // Asks for a folder and scans it.
    void scanButtonPressed(QObject* sender = nullptr) { (void)sender; }
    void cancelClicked() {}
    void sortClicked() {}
    void drillUpOneLevel() {}

private:
    std::atomic<bool> isScanRunningNow_{false};
};
