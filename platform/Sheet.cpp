// Sheets on windows: opening one without blocking, ending it, and the one
// lookup of the sheet on screen.

#include "platform/Sheet.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

#include <memory>

// The completion hangs on QDialog::finished, which covers each way the dialog can end. For a null
// sheet nothing is shown and the completion never runs.
void Sheet::beginSheet(QDialog* sheet, QWidget* window, std::function<void(int returnCode)> completion)
{
    if (!sheet)
        return;
    // Reparenting replaces the window flags; without Qt::Dialog the sheet would become an ordinary
    // widget embedded in the window.
    if (window && sheet->parentWidget() != window)
        sheet->setParent(window, Qt::Dialog);
    sheet->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // The handler needs its own connection, which exists only after connect() returns, so both
    // share it through this pointer.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(sheet, &QDialog::finished, sheet,
                                   [connection, completion = std::move(completion)](int returnCode) {
                                       // Disconnected first, so a completion that shows the same
                                       // sheet again does not leave this handler attached for the
                                       // next ending.
                                       QObject::disconnect(*connection);
                                       if (completion)
                                           completion(returnCode);
                                   });
    sheet->open();
}

void Sheet::endSheet(QDialog* sheet, int returnCode)
{
    if (sheet && sheet->isVisible())
        sheet->done(returnCode);
}

QDialog* Sheet::visibleSheet(QWidget* window, const QString& objectName)
{
    if (window) {
        const QList<QDialog*> dialogs = window->findChildren<QDialog*>(objectName, Qt::FindDirectChildrenOnly);
        for (QDialog* dialog : dialogs) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        // Dialogs with a parent are passed over, so a window's own sheet of the same name is not
        // mistaken for the parentless one.
        if (dialog && !dialog->parent() && dialog->objectName() == objectName && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}
