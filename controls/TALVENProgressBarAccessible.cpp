// The share bar's accessible interface.

#include "controls/TALVENProgressBarAccessible.h"

#include "controls/TALVENProgressBar.h"

// Presents a share bar to assistive technology by reading the bar's fraction afresh on each query,
// so the number and its text agree. The widget passed in must be a TALVENProgressBar, because
// bar() casts it unchecked.
TALVENProgressBarAccessible::TALVENProgressBarAccessible(QWidget* bar)
    : QAccessibleWidget(bar, QAccessible::ProgressBar)
{
}

TALVENProgressBar* TALVENProgressBarAccessible::bar() const
{
    return static_cast<TALVENProgressBar*>(widget());
}

void* TALVENProgressBarAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast comes before the conversion to void*, since the second base lies at its own address
    // within the object.
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString TALVENProgressBarAccessible::text(QAccessible::Text type) const
{
    // Trimming drops the padding of the tooltip's two-place format: 0.05 gives " 5%" there and
    // "5%" here.
    if (type == QAccessible::Value)
        return TALVENProgressBar::toolTipForFraction(bar()->barPercent()).trimmed();
    return QAccessibleWidget::text(type);
}

QVariant TALVENProgressBarAccessible::currentValue() const
{
    return double(TALVENProgressBar::percentOfFraction(bar()->barPercent()));
}

void TALVENProgressBarAccessible::setCurrentValue(const QVariant&)
{
}

QVariant TALVENProgressBarAccessible::maximumValue() const
{
    return 100.0;
}

QVariant TALVENProgressBarAccessible::minimumValue() const
{
    return 0.0;
}

QVariant TALVENProgressBarAccessible::minimumStepSize() const
{
    return 0.0;
}
