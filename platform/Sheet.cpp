// Sheets on windows: window-modal dialogs opened without blocking.

#include "platform/Sheet.h"

#include <QDialog>
#include <QPointer>

#include <memory>

void Sheet::beginSheet(QDialog* sheet, QWidget* window, std::function<void(int returnCode)> completion)
{
    if (!sheet)
        return;
    if (window && sheet->parentWidget() != window)
        sheet->setParent(window, Qt::Dialog);
    sheet->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(sheet, &QDialog::finished, sheet,
                                   [connection, completion = std::move(completion)](int returnCode) {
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
