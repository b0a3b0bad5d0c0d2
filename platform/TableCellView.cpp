// The base of the cells a TableView shows.

#include "platform/TableCellView.h"

#include "platform/TableViewAccessible.h"

#include <QLabel>
#include <QTextDocumentFragment>

TableCellView::TableCellView(QWidget* parent)
    : QWidget(parent)
{
    // A cell can be made before any TableView, so it asks for the factory itself.
    TableViewAccessible::installFactory();
}

TableCellView::~TableCellView() = default;

QStringList TableCellView::labelTexts() const
{
    QStringList texts;
    // The search goes through all levels, so labels inside nested layout widgets count too.
    const QList<QLabel*> labels = findChildren<QLabel*>();
    for (const QLabel* label : labels) {
        // isHidden() is true only for a label hidden itself; isVisible() would also drop the
        // labels of a cell that is not on screen yet.
        if (label->isHidden())
            continue;
        QString text = label->text();
        if (label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
            text = QTextDocumentFragment::fromHtml(text).toPlainText();
        text = text.trimmed();
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts;
}
