// The one lookup of the sheet on screen.

#include "platform/Sheet.h"

#include <QApplication>
#include <QDialog>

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
        if (dialog && !dialog->parent() && dialog->objectName() == objectName && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}
