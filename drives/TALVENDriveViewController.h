// The drives section: for now only its interface file, without behaviour.
// Main thread only.
#pragma once

#include "platform/ViewController.h"

class TALVENDriveViewController : public ViewController {
    Q_OBJECT

public:
    explicit TALVENDriveViewController(QObject* parent = nullptr);

    // Rebuilds the drive table.
    void refreshTable() {}

public slots:
    void sortClicked() {}
    void refreshClicked() {}
    void launchClicked() {}
};
