// What assistive technology learns of the drawn title bar: a title bar named
// with its window's title. Main thread only.
#pragma once

#include <QAccessibleWidget>

class TALVENTitleViewAccessible : public QAccessibleWidget {
public:
    explicit TALVENTitleViewAccessible(QWidget* titleView);

    // The name is the window's title, or the drawn application name while
    // the window has none.
    QString text(QAccessible::Text type) const override;
};
