// A standard push button whose title is black when it comes from an
// interface file, for buttons on light backgrounds. Main thread only.
#pragma once

#include <QColor>
#include <QPushButton>

class TALVENButtonCell : public QPushButton {
    Q_OBJECT

public:
    explicit TALVENButtonCell(QWidget* parent = nullptr);

    // Makes the whole title black.
    void setTextColor();

    // The title's colour; invalid while the standard colour applies.
    QColor titleColor() const { return titleColor_; }

private:
    QColor titleColor_;
};
