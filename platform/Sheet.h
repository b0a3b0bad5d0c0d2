// How a sheet (an alert or an open panel shown on a window) is found again
// while it is up: by the object name its maker gave it, among the window's
// own dialogs, or among the parentless ones for an application-modal sheet.
// Main thread only.
#pragma once

#include <QString>

class QDialog;
class QWidget;

class Sheet {
public:
    // The visible dialog named `objectName` on `window` (a direct child), or
    // the visible parentless one of that name for a null window; nullptr
    // when there is none.
    static QDialog* visibleSheet(QWidget* window, const QString& objectName);
};
