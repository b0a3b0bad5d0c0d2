// The title view's accessible interface.

#include "controls/TALVENTitleViewAccessible.h"

#include "controls/TALVENTitleView.h"

// Names the drawn title bar for assistive technology: an accessible name set on the widget wins,
// then the window's title, then the application name the bar draws.
TALVENTitleViewAccessible::TALVENTitleViewAccessible(QWidget* titleView)
    : QAccessibleWidget(titleView, QAccessible::TitleBar)
{
}

QString TALVENTitleViewAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Name && widget()->accessibleName().isEmpty()) {
        const QString title = widget()->window()->windowTitle();
        return title.isEmpty() ? TALVENTitleView::titleText() : title;
    }
    return QAccessibleWidget::text(type);
}
