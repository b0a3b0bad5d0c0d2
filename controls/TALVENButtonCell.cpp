// The black-titled push button.

#include "controls/TALVENButtonCell.h"

#include <QPalette>

TALVENButtonCell::TALVENButtonCell(QWidget* parent)
    : QPushButton(parent)
{
    setTextColor();
}

void TALVENButtonCell::setTextColor()
{
    titleColor_ = QColor(Qt::black);
    // Edits a copy of the palette and sets it back, so colours other than the two text roles keep
    // their values.
    QPalette colours = palette();
    colours.setColor(QPalette::ButtonText, titleColor_);
    colours.setColor(QPalette::WindowText, titleColor_);
    setPalette(colours);
}
