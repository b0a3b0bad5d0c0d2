// A dialog shown as a sheet on a window: window-modal, the call returns at
// once, and the completion hears the return code when the sheet is ended.
// Main thread only.
#pragma once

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
};
