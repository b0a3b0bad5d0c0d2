// Sheets on windows: a dialog shown window-modal without blocking, ended by
// a completion, and found again while it is up by the object name its maker
// gave it (among the window's own dialogs, or among the parentless ones for
// an application-modal sheet). Main thread only.
#pragma once

#include <QString>

#include <functional>

class QDialog;
class QWidget;

class Sheet {
public:
    // Puts `sheet` on `window` (it becomes the window's child dialog) and
    // shows it window-modal. The completion runs once, when the sheet ends
    // by endSheet() or by the dialog's own accept, reject or done; the
    // sheet is hidden by then and kept for a later showing.
    static void beginSheet(QDialog* sheet, QWidget* window, std::function<void(int returnCode)> completion);
    // Ends a sheet that is showing; nothing happens to one that is not.
    static void endSheet(QDialog* sheet, int returnCode = 0);
    // The visible dialog named `objectName` on `window` (a direct child), or
    // the visible parentless one of that name for a null window; nullptr
    // when there is none.
    static QDialog* visibleSheet(QWidget* window, const QString& objectName);
};
