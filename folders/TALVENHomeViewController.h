// The home-folder section: for now only its interface file, without behaviour.
// Main thread only.
#pragma once

#include "platform/ViewController.h"

class TALVENHomeViewController : public ViewController {
    Q_OBJECT

public:
    explicit TALVENHomeViewController(QObject* parent = nullptr);

    // Rebuilds the rows of the level on screen.
    void refreshTable() {}

public slots:
    void continueClicked() {}
    void scanClicked() {}
    void cancelClicked() {}
    void sortClicked() {}
    void drillUpOneLevel() {}
};
